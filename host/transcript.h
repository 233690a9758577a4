// The host's transcript: what the native side did, one line per traced event, indented under
// the script line that caused it.
#pragma once

#include <string_view>

namespace host {

// Starts printing traced events to standard output.
void startTranscript();
void printScriptLine(std::string_view file, int number, std::string_view command,
                     std::string_view argument);
void printNote(std::string_view text);

}  // namespace host
