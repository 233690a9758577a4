// The host's transcript: what the native side did, one line per traced event, indented under
// the script line that caused it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Starts printing traced events to standard output.
void startTranscript();
void printScriptLine(std::string_view file, int number, std::string_view command,
                     std::string_view argument);
void printNote(std::string_view text);

// One line's worth of a traced text: line breaks and the other characters that would break or
// hide in a line shown as a quoted text escapes them (\n, \u2028, ...), and past 300
// characters cut, followed by the count of the whole text's characters.
std::string shortened(std::string_view text);

struct PendingCommand {
  std::string callbackId;
  std::string call;  // "Service.action", as the page named them
};
// Page commands traced since the last call that no result has answered yet. Each command is
// handed out once, answered or not.
std::vector<PendingCommand> takeUnansweredCommands();

}  // namespace host
