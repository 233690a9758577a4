#include "host/transcript.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/trace.h"
#include "platform/trace_text.h"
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

// Bridge traces: the quoted callback id and "<Service>.<action>" for a command, the quoted
// callback id and "status ..." for its result.
void follow(std::string_view who, std::string_view what) {
  if (who != "command" && who != "result") return;
  auto id = platform::readQuotedText(what);
  if (!id || what.substr(id->length, 1) != " ") return;
  auto& state = commands();
  std::lock_guard lock(state.mutex);
  if (who == "command") {
    state.pending.push_back({id->text, std::string(what.substr(id->length + 1))});
  } else {
    std::erase_if(state.pending, [&](const PendingCommand& c) { return c.callbackId == id->text; });
  }
}

// The text on one line: what would break or hide in a line escaped; past `longest` characters
// cut, followed by the count of the whole text's characters.
std::string oneLine(std::string_view text, std::size_t longest) {
  std::string out;
  std::size_t characters = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    // A malformed byte still counts as one character and is passed on as it is.
    auto c = platform::nextUtf8(text, pos);
    if (characters++ >= longest) continue;
    if (!c || !platform::appendLineEscape(out, *c)) out += text.substr(start, pos - start);
  }
  if (characters > longest) out += " … (" + std::to_string(characters) + " characters)";
  return out;
}
}  // namespace

std::string shortened(std::string_view text) {
  return oneLine(text, kLongest);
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
  // Notes name what the page wrote (service and action names), which may hold anything.
  printLine(oneLine(text, std::string_view::npos));
}

}  // namespace host
