// Runs the host program as a user would, its standard output and error read together.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace host_testing {

struct HostRun {
  int status = -1;
  std::string output;
};

// One host program started with `arguments`; several may run at once.
class HostProgram {
 public:
  explicit HostProgram(const std::string& arguments)
      : pipe_(::popen((std::string(KESTRANE_HOST_PROGRAM) + " " + arguments + " 2>&1").c_str(),
                      "r")) {
    // The least the system allows, so that a program whose output is left unread soon waits
    // in the middle of its run, holding what it holds.
    if (pipe_ != nullptr) ::fcntl(::fileno(pipe_), F_SETPIPE_SZ, 4096);
  }
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;
  ~HostProgram() { finish(); }

  // Reads what it writes until `text` has appeared (true) or it ended (false).
  bool readUntil(const std::string& text) {
    if (pipe_ == nullptr) return false;
    int c;
    while (run_.output.find(text) == std::string::npos && (c = std::fgetc(pipe_)) != EOF) {
      run_.output.push_back(static_cast<char>(c));
    }
    return run_.output.find(text) != std::string::npos;
  }

  // Reads what it writes until it ends.
  HostRun finish() {
    if (pipe_ == nullptr) return run_;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe_)) > 0) {
      run_.output.append(buffer.data(), got);
    }
    int status = ::pclose(pipe_);
    pipe_ = nullptr;
    run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run_;
  }

 private:
  FILE* pipe_;
  HostRun run_;
};

inline HostRun runHost(const std::string& arguments) {
  return HostProgram(arguments).finish();
}

}  // namespace host_testing
