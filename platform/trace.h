// What the native side did, for the host's transcript and for tests: page calls, results
// delivered to the page, hand-overs to outside libraries. Free of secrets by the callers' care.
// Callable from any thread.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

using TraceSink = std::function<void(std::string_view who, std::string_view what)>;

void trace(std::string_view who, std::string_view what);
// Whether a sink takes traces: a trace line that costs work to make is made only then.
bool traceIsOn();
// Replaces the sink (none by default); returns the previous one.
TraceSink setTraceSink(TraceSink sink);

}  // namespace platform
