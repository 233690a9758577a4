/*
 * Runs a loaded script against the application. runSession first rejects unfit scripts, bundles or
 * homes, then sets up the home and log sink and runs a leading beforeLaunch command. It starts one
 * Process per run, posting a task that feeds script lines one by one and, after each, runs the
 * loop until idle and reports unanswered page commands. A relaunch request ends the run, and the
 * outer loop starts another over the same home from the next line. The sandbox and sinks are torn
 * down at the end.
 */
#include "host/session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "bridge/page_call.h"
#include "host/app_access.h"
#include "host/sandbox_access.h"
#include "host/transcript.h"
#include "host/unanswered.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "platform/trace_text.h"
#include "shell/main.h"

namespace host {
namespace {

// The first fault of the script, before anything runs.
std::optional<std::string> checkScript(const std::vector<ScriptLine>& lines,
                                       const CommandRegistry& registry) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    const Command* command = registry.find(line.command);
    std::optional<std::string> problem;
    if (command == nullptr) {
      problem = "unknown command " + platform::quotedText(line.command);
    } else if (command->beforeLaunch && i > 0) {
      problem = line.command + " may only be the first command";
    } else if (auto fault = command->check(line.argument)) {
      problem = line.command + " " + *fault;
    }
    if (problem) return placeOf(line) + *problem;
  }
  return std::nullopt;
}

// A new folder of our own, never one a former run or someone else left behind.
std::optional<std::filesystem::path> makeTemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrane-host-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place and creates a folder of that name only if none existed.
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace

int runSession(const Options& options, std::vector<ScriptLine> lines,
               const CommandRegistry& registry, int argc, char** argv) {
  if (auto problem = checkScript(lines, registry)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 2;
  }
  if (!std::filesystem::is_directory(options.bundle)) {
    std::fprintf(stderr, "%s: no such bundle folder\n", options.bundle.c_str());
    return 2;
  }
  std::filesystem::path home = options.home;
  bool temporaryHome = home.empty();
  if (temporaryHome) {
    auto made = makeTemporaryHome();
    if (!made) {
      std::fprintf(stderr, "cannot make a temporary home folder\n");
      return 2;
    }
    home = *made;
  }
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  auto logPath = home / "system.log";
  // Opened for appending, so a --home given by the user keeps the log of earlier sessions. The
  // shared pointer keeps the stream alive in the sink's copies.
  auto logFile = std::make_shared<std::ofstream>(logPath, std::ios::app);
  bool showLog = options.showLog;
  platform::setLogSink([logFile, showLog](std::string_view line) {
    *logFile << line << '\n';
    logFile->flush();
    if (showLog) printNote("    [log] " + std::string(line));
  });
  startTranscript();

  std::size_t next = 0;
  // checkScript has already proved each command exists, so find cannot return null here.
  if (!lines.empty() && registry.find(lines.front().command)->beforeLaunch) {
    registry.find(lines.front().command)->run(lines.front().argument);
    next = 1;
  }
  int status = 0;
  bool relaunch = true;
  while (relaunch && status == 0) {
    relaunch = false;
    platform::ProcessOptions processOptions;
    processOptions.appHome = std::filesystem::absolute(home);
    processOptions.bundlePath = std::filesystem::absolute(options.bundle);
    processOptions.launchOptions = platform::Json::parse(runRequests().launchOptions);
    platform::Process process(processOptions);
    registerApplicationClasses();
    watchAlipayHandOvers();
    // Each new process must trust the sandbox's certificate and get its route again, because the
    // sandbox outlives the run.
    connectRunningSandbox();

    auto& loop = process.mainRunLoop();
    // Posted so that it runs once shell::main has started the loop and the launch has been
    // handled.
    loop.post([&] {
      auto* webView = mainWebView();
      printNote(webView != nullptr && bridge::hasPage(*webView)
                    ? "launched; the start page is loaded"
                    : "launched; no start page is loaded, so page calls call nothing");
      loop.runUntilIdle();
      reportUnansweredCommands();
      for (; next < lines.size(); ++next) {
        const auto& line = lines[next];
        printScriptLine(line.file, line.number, line.command, line.argument);
        auto failure = registry.find(line.command)->run(line.argument);
        if (runRequests().relaunch) {
          runRequests().relaunch = false;
          relaunch = true;
          // Advancing past the relaunch line keeps the next run from repeating it.
          ++next;
          break;
        }
        loop.runUntilIdle();
        reportUnansweredCommands();
        // The failure is printed only after the loop idles, so the transcript shows what the
        // failing line set off.
        if (failure) {
          std::fprintf(stderr, "%s%s\n", placeOf(line).c_str(), failure->c_str());
          status = 1;
          break;
        }
      }
      // Stopping the loop lets shell::main return, and the outer loop then decides whether another
      // run follows.
      loop.stop();
    });
    printNote("starting the application from " + processOptions.bundlePath.string());
    int platformStatus = shell::main(argc, argv);
    if (platformStatus != 0) status = platformStatus;
  }
  // The sandbox lives across runs, so it is stopped only after the last one.
  stopSandbox();
  platform::setTraceSink(nullptr);
  platform::setLogSink(nullptr);
  printNote(status == 0 ? "script done" : "script failed");
  if (temporaryHome) {
    std::filesystem::remove_all(home, ec);
  } else {
    printNote("system log: " + logPath.string());
  }
  return status;
}

}  // namespace host
