/*
 * Starts a program with its standard output and error joined into one pipe and reads that pipe.
 * readUntil reads one byte at a time so it can stop as soon as the text appears. finish reads the
 * rest, closes the pipe and waits for the exit status, and the destructor calls finish. A second
 * finish returns the same result without waiting again.
 */
#include "tests/support/host_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace testing_support {

HostProgram::HostProgram(const std::string& program, const std::vector<std::string>& arguments) {
  int ends[2];
  // If the pipe cannot be made, output_ stays -1, so finish returns status -1 with empty output.
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  // The least the system allows, so that a program whose output is left unread soon waits in
  // the middle of its run, holding what it holds.
  ::fcntl(ends[0], F_SETPIPE_SZ, 4096);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to the write end, so their output interleaves as the child writes it.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  bool spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (!spawned) {
    ::close(ends[0]);
    return;
  }
  output_ = ends[0];
  child_ = child;
}

HostProgram::~HostProgram() {
  finish();
}

bool HostProgram::readUntil(const std::string& text) {
  char c;
  while (run_.output.find(text) == std::string::npos && output_ >= 0 &&
         ::read(output_, &c, 1) == 1) {
    run_.output.push_back(c);
  }
  return run_.output.find(text) != std::string::npos;
}

HostRun HostProgram::finish() {
  if (output_ < 0) return run_;
  std::array<char, 4096> buffer;
  ssize_t got;
  // Reads in blocks until end of file or a read error.
  while ((got = ::read(output_, buffer.data(), buffer.size())) > 0) {
    run_.output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(output_);
  output_ = -1;
  int status = 0;
  // The status is set only on a normal exit, so a child ended by a signal leaves it at -1.
  if (::waitpid(child_, &status, 0) == child_ && WIFEXITED(status)) {
    run_.status = WEXITSTATUS(status);
  }
  return run_;
}

HostRun runHost(const std::string& program, const std::vector<std::string>& arguments) {
  // Runs to completion on a temporary HostProgram and returns the collected run.
  return HostProgram(program, arguments).finish();
}

std::vector<std::string> scriptOptions(const std::string& bundle, const std::string& script) {
  return {"--bundle", bundle, "--script", script};
}

}  // namespace testing_support
