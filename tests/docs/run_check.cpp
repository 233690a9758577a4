// Runs one check script of the page reference through the host program and fails when the
// host fails (a failed `expect` among others) or a transcript mark is not met.
//
//   docs_check <host program> <bundle folder> <script>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/docs/transcript_marks.h"

extern char** environ;

namespace {

struct HostRun {
  int status = -1;
  std::string output;  // standard output and standard error, as printed
};

std::optional<HostRun> runHost(const std::string& program, const std::string& bundle,
                               const std::string& script) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::string bundleOption = "--bundle", scriptOption = "--script";
  char* arguments[] = {const_cast<char*>(program.c_str()), bundleOption.data(),
                       const_cast<char*>(bundle.c_str()),  scriptOption.data(),
                       const_cast<char*>(script.c_str()),  nullptr};
  pid_t child = 0;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return std::nullopt;
  }
  HostRun run;
  std::array<char, 4096> buffer;
  ssize_t got;
  while ((got = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0) {
    run.output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: docs_check <host program> <bundle folder> <script>\n";
    return 2;
  }
  std::ifstream file(argv[3], std::ios::binary);
  if (!file) {
    std::cerr << argv[3] << ": cannot be read\n";
    return 2;
  }
  std::ostringstream script;
  script << file.rdbuf();

  auto run = runHost(argv[1], argv[2], argv[3]);
  if (!run) {
    std::cerr << argv[1] << ": cannot be started\n";
    return 2;
  }
  std::cout << run->output << std::flush;
  bool passed = run->status == 0;
  if (!passed) std::cerr << "the host program ended with status " << run->status << "\n";
  std::string name = std::filesystem::path(argv[3]).filename().string();
  for (const auto& unmet :
       docs_checks::unmetMarks(name, docs_checks::marksOf(script.str()), run->output)) {
    std::cerr << unmet << "\n";
    passed = false;
  }
  return passed ? 0 : 1;
}
