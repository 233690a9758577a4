/*
 * Forks a child that reads its peak resident set before and after running work, and sends the
 * difference to the parent through a pipe. The parent reads that one long, reaps the child, and
 * returns none on any failure.
 */
#include "tests/support/peak_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

long peakResidentKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kibibytes, the unit this returns.
  return usage.ru_maxrss;
}

}  // namespace

std::optional<long> peakGrowthKib(const std::function<bool()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // A forked child's peak starts at its resident set, whatever the parent's peak was.
    long before = peakResidentKib();
    // -1 marks failed work; the parent turns any negative value into none.
    long growth = work() ? peakResidentKib() - before : -1;
    ssize_t written = write(channel[1], &growth, sizeof growth);
    // _exit ends the child without running exit handlers or destructors inherited from the parent.
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(channel[1]);
  long growth = -1;
  // When fork fails, child is -1, nothing is read and got stays 0, so the result is none.
  ssize_t got = child > 0 ? read(channel[0], &growth, sizeof growth) : 0;
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (got != sizeof growth || growth < 0) return std::nullopt;
  return growth;
}

}  // namespace testing_support
