// Runs the host program as a user would, its standard output and error read together. Several
// may run at once.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct HostRun {
  int status = -1;  // the exit status, or -1 when it did not start or did not exit
  std::string output;
};

class HostProgram {
 public:
  HostProgram(const std::string& program, const std::vector<std::string>& arguments);
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;
  ~HostProgram();

  // Reads what it writes until `text` has appeared (true) or it ended (false).
  bool readUntil(const std::string& text);
  // Reads what it writes until it ends.
  HostRun finish();

 private:
  int output_ = -1;
  pid_t child_ = -1;
  HostRun run_;
};

HostRun runHost(const std::string& program, const std::vector<std::string>& arguments);

// The options that run `script` on `bundle`.
std::vector<std::string> scriptOptions(const std::string& bundle, const std::string& script);

}  // namespace testing_support
