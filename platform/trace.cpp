/*
 * Forwards each trace to one process-wide sink, if one is set. A single mutex guards both the call
 * and setTraceSink, so traces from several threads reach the sink one at a time. Because trace
 * holds that lock while the sink runs, the sink must not call trace itself.
 */
#include "platform/trace.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {
std::mutex& traceMutex() {
  static std::mutex m;
  return m;
}
TraceSink& currentSink() {
  static TraceSink sink;
  return sink;
}
}  // namespace

void trace(std::string_view who, std::string_view what) {
  std::lock_guard lock(traceMutex());
  if (currentSink()) currentSink()(who, what);
}

bool traceIsOn() {
  std::lock_guard lock(traceMutex());
  return static_cast<bool>(currentSink());
}

TraceSink setTraceSink(TraceSink sink) {
  std::lock_guard lock(traceMutex());
  return std::exchange(currentSink(), std::move(sink));
}

}  // namespace platform
