/*
 * Each log call becomes a local timestamp plus the text escaped onto one line. The result goes to
 * the sink under one mutex that setLogSink also takes, so sinks see whole lines one at a time and
 * swapping the sink never overlaps a write.
 */
#include "platform/system_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/utf8.h"

namespace platform {
namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
LogSink& currentSink() {
  static LogSink sink = [](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  return sink;
}
}  // namespace

std::string logTimestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds within the current second, for example 1700000006123 ms since the epoch gives
  // 123, which is written as ".123 ".
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[40];
  // The date and time take 19 characters, and ".123 " with its terminating zero adds 6, well
  // within the 40 bytes.
  std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(buffer + n, sizeof buffer - n, ".%03d ", static_cast<int>(millis));
  return buffer;
}

namespace {
bool breaksRecords(char32_t cp) {
  // DEL (0x7F) is not in this set, so the log keeps it as it is.
  return cp < 0x20 || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// One call, one line: nothing an outside value holds can start a line of its own or pass for
// an escape; bytes that are not UTF-8 are kept as they are.
std::string logLineText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    // For bytes that are not UTF-8, nextUtf8 gives none but still moves pos, and the last branch
    // copies those raw bytes unchanged.
    std::optional<char32_t> cp = nextUtf8(text, pos);
    if (cp == U'\\') {
      out += "\\\\";
    } else if (cp == U'\n') {
      out += "\\n";
    } else if (cp == U'\r') {
      out += "\\r";
    } else if (cp && breaksRecords(*cp)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(*cp));
      out += escaped;
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}
}  // namespace

void log(std::string_view text) {
  // The line is built before the lock is taken, so the mutex only guards the sink call.
  std::string line = logTimestamp();
  line.append(logLineText(text));
  std::lock_guard lock(logMutex());
  // An empty sink set through setLogSink drops every line.
  if (currentSink()) currentSink()(line);
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(logMutex());
  return std::exchange(currentSink(), std::move(sink));
}

}  // namespace platform
