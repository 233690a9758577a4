// The system log: free text lines without levels, each stamped with the time.
// Callable from any thread. Lines go to the sink set here (standard error by default).
// One call is one line that reads back exactly: a backslash is written "\\", LF "\n", CR
// "\r", the other C0 and the C1 controls "\u00xx", U+2028 and U+2029 "\u2028" and "\u2029"
// (outside values may hold any of them); all else, bytes that are not UTF-8 included, is kept.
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
