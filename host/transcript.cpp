#include "host/transcript.h"

#include <cstdio>
#include <string>

#include "platform/trace.h"

namespace host {
namespace {
constexpr std::size_t kLongest = 300;

void printLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string shortened(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  if (out.size() > kLongest) {
    std::size_t total = out.size();
    out.resize(kLongest);
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    out += " … (" + std::to_string(total) + " characters)";
  }
  return out;
}
}  // namespace

void startTranscript() {
  platform::setTraceSink([](std::string_view who, std::string_view what) {
    printLine("    [" + std::string(who) + "] " + shortened(what));
  });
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
