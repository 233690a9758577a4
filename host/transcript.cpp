#include "host/transcript.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/trace.h"
#include "platform/utf8.h"

namespace host {
namespace {
constexpr std::size_t kLongest = 300;

struct Commands {
  std::mutex mutex;
  std::vector<PendingCommand> pending;
};

Commands& commands() {
  static Commands instance;
  return instance;
}

// One write per line: traces come from several threads, and a line must not be split by another.
void printLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Bridge traces: "<callback id> <Service>.<action>" for a command, "<callback id> status ..."
// for its result.
void follow(std::string_view who, std::string_view what) {
  auto space = what.find(' ');
  if (space == std::string_view::npos) return;
  std::string id(what.substr(0, space));
  auto& state = commands();
  std::lock_guard lock(state.mutex);
  if (who == "command") {
    state.pending.push_back({id, std::string(what.substr(space + 1))});
  } else if (who == "result") {
    std::erase_if(state.pending, [&](const PendingCommand& c) { return c.callbackId == id; });
  }
}
}  // namespace

std::string shortened(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    // A malformed byte still counts as one character and is passed on as it is.
    platform::nextUtf8(text, pos);
    if (characters++ >= kLongest) continue;
    std::string_view character = text.substr(start, pos - start);
    if (character == "\n") {
      out += "\\n";
    } else if (character == "\r") {
      out += "\\r";
    } else {
      out += character;
    }
  }
  if (characters > kLongest) out += " … (" + std::to_string(characters) + " characters)";
  return out;
}

void startTranscript() {
  platform::setTraceSink([](std::string_view who, std::string_view what) {
    follow(who, what);
    printLine("    [" + std::string(who) + "] " + shortened(what));
  });
}

std::vector<PendingCommand> takeUnansweredCommands() {
  auto& state = commands();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.pending, {});
}

void printScriptLine(std::string_view file, int number, std::string_view command,
                     std::string_view argument) {
  auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::string line = std::string(file) + ":" + std::to_string(number) + ": " + std::string(command);
  if (!argument.empty()) line += " " + std::string(argument);
  printLine(shortened(line));
}

void printNote(std::string_view text) {
  printLine(text);
}

}  // namespace host
