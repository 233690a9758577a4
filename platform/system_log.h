// The system log: free text lines without levels, each stamped with the time.
// Callable from any thread. Lines go to the sink set here (standard error by default).
// One call is one line: C0 controls inside the text (which may come from outside values) are
// written escaped, LF as "\n", CR as "\r", the others as "\u00XX"; all else is kept as is.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

using LogSink = std::function<void(std::string_view stampedLine)>;

void log(std::string_view text);
// Replaces the sink; returns the previous one.
LogSink setLogSink(LogSink sink);
// "2026-12-12 17:49:06.123 " in local time.
std::string logTimestamp();

}  // namespace platform
