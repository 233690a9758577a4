// The host program: starts the application from a bundle as the platform would, feeds it the
// outside events of a script and prints a transcript of what the native side did.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/app_access.h"
#include "host/commands.h"
#include "host/sandbox_access.h"
#include "host/script.h"
#include "host/transcript.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "shell/main.h"

namespace {

struct Arguments {
  std::filesystem::path bundle = "bundle";
  std::filesystem::path script;
  std::filesystem::path home;
  bool showLog = false;
};

void printUsage(const host::CommandRegistry& registry) {
  std::printf(
      "usage: kestrane-host --script FILE [--bundle DIR] [--home DIR] [--show-log]\n"
      "  --bundle DIR  the application bundle (default: bundle)\n"
      "  --home DIR    the application's home; made fresh in a temporary folder if not given\n"
      "  --show-log    prints the system log in the transcript\n\n"
      "Script lines (blank lines and lines starting with # are skipped):\n"
      "  %-34s %s\n  %-34s %s\n  %-34s %s\n",
      "launch <json>", "launch options; only as the first command", "relaunch [json]",
      "ends this run of the application and starts the next (with launch options)",
      "include <file>", "the lines of another script");
  for (const auto& [name, command] : registry.all()) {
    std::printf("  %-34s %s\n", command.usage.c_str(), command.help.c_str());
  }
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    bool hasValue = i + 1 < argc;
    if (flag == "--bundle" && hasValue) {
      arguments.bundle = argv[++i];
    } else if (flag == "--script" && hasValue) {
      arguments.script = argv[++i];
    } else if (flag == "--home" && hasValue) {
      arguments.home = argv[++i];
    } else if (flag == "--show-log") {
      arguments.showLog = true;
    } else {
      return std::nullopt;
    }
  }
  if (arguments.script.empty()) return std::nullopt;
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  host::CommandRegistry registry;
  host::registerAllCommands(registry);
  auto arguments = parseArguments(argc, argv);
  if (!arguments) {
    printUsage(registry);
    return 2;
  }

  auto script = host::loadScript(arguments->script);
  if (!script.error.empty()) {
    std::fprintf(stderr, "%s\n", script.error.c_str());
    return 2;
  }
  auto& lines = script.lines;
  auto where = [](const host::ScriptLine& line) {
    return line.file + ":" + std::to_string(line.number) + ": ";
  };
  platform::Json launchOptions = platform::Json::object();
  if (!lines.empty() && lines.front().command == "launch") {
    launchOptions = platform::Json::parse(lines.front().argument, nullptr, false);
    if (!launchOptions.is_object()) {
      std::fprintf(stderr, "%slaunch needs a JSON object of launch options\n",
                   where(lines.front()).c_str());
      return 2;
    }
    lines.erase(lines.begin());
  }
  for (const auto& line : lines) {
    const host::Command* command = registry.find(line.command);
    std::optional<std::string> problem;
    if (line.command == "launch") {
      problem = "launch may only be the first command";
    } else if (line.command == "relaunch") {
      if (!line.argument.empty() &&
          !platform::Json::parse(line.argument, nullptr, false).is_object()) {
        problem = "relaunch takes nothing or a JSON object of launch options";
      }
    } else if (command == nullptr) {
      problem = "unknown command '" + line.command + "'";
    } else {
      problem = command->check(line.argument);
    }
    if (problem) {
      std::fprintf(stderr, "%s%s\n", where(line).c_str(), problem->c_str());
      return 2;
    }
  }
  if (!std::filesystem::is_directory(arguments->bundle)) {
    std::fprintf(stderr, "%s: no such bundle folder\n", arguments->bundle.c_str());
    return 2;
  }

  bool temporaryHome = arguments->home.empty();
  std::error_code ec;
  std::filesystem::path home = arguments->home;
  if (temporaryHome) {
    // A new folder of our own, never one a former run or someone else left behind.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrane-host-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a temporary home folder\n");
      return 2;
    }
    home = pattern;
  }
  std::filesystem::create_directories(home, ec);
  auto logPath = home / "system.log";
  auto logFile = std::make_shared<std::ofstream>(logPath, std::ios::app);
  bool showLog = arguments->showLog;
  platform::setLogSink([logFile, showLog](std::string_view line) {
    *logFile << line << '\n';
    logFile->flush();
    if (showLog) host::printNote("    [log] " + std::string(line));
  });
  host::startTranscript();

  // Each pass is one run of the application process; "relaunch" ends it and starts the next
  // over the same home, as when the user quits the application and opens it again.
  int status = 0;
  std::size_t next = 0;
  bool relaunch = true;
  while (relaunch && status == 0) {
    relaunch = false;
    platform::ProcessOptions options;
    options.appHome = std::filesystem::absolute(home);
    options.bundlePath = std::filesystem::absolute(arguments->bundle);
    options.launchOptions = launchOptions;
    platform::Process process(options);
    host::registerApplicationClasses();
    host::trustRunningSandbox();

    auto& loop = process.mainRunLoop();
    loop.post([&] {
      host::printNote("launched; the start page is loaded");
      loop.runUntilIdle();
      for (; next < lines.size(); ++next) {
        const auto& line = lines[next];
        host::printScriptLine(line.file, line.number, line.command, line.argument);
        if (line.command == "relaunch") {
          launchOptions = line.argument.empty() ? platform::Json::object()
                                                : platform::Json::parse(line.argument);
          relaunch = true;
          ++next;
          break;
        }
        auto failure = registry.find(line.command)->run(line.argument);
        loop.runUntilIdle();
        if (failure) {
          std::fprintf(stderr, "%s%s\n", where(line).c_str(), failure->c_str());
          status = 1;
          break;
        }
      }
      loop.stop();
    });
    host::printNote("starting the application from " + options.bundlePath.string());
    int platformStatus = shell::main(argc, argv);
    if (platformStatus != 0) status = platformStatus;
  }
  host::stopSandbox();
  platform::setTraceSink(nullptr);
  platform::setLogSink(nullptr);
  host::printNote(status == 0 ? "script done" : "script failed");
  if (temporaryHome) {
    std::filesystem::remove_all(home, ec);
  } else {
    host::printNote("system log: " + logPath.string());
  }
  return status;
}
