// Runs one check script of the page reference through the host program and fails when the
// host fails (a failed `expect` among others) or a transcript mark is not met.
//
//   docs_check <host program> <bundle folder> <script>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/docs/transcript_marks.h"
#include "tests/support/host_run.h"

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

  auto run = testing_support::runHost(argv[1], testing_support::scriptOptions(argv[2], argv[3]));
  std::cout << run.output << std::flush;
  bool passed = run.status == 0;
  if (!passed) {
    std::cerr << "the host program " << argv[1]
              << (run.status < 0 ? " did not start or did not exit normally"
                                 : " ended with status " + std::to_string(run.status))
              << "\n";
  }
  std::string name = std::filesystem::path(argv[3]).filename().string();
  for (const auto& unmet :
       docs_checks::unmetMarks(name, docs_checks::marksOf(script.str()), run.output)) {
    std::cerr << unmet << "\n";
    passed = false;
  }
  return passed ? 0 : 1;
}
