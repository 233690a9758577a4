// How much memory a piece of work takes at its peak, measured in a child process forked for it
// alone, so that what the caller did before leaves no trace in the figure.
#pragma once

#include <functional>
#include <optional>

namespace testing_support {

// The growth of the child's peak resident set while `work` runs, in kibibytes; none when the
// child could not be made or `work` answered false.
std::optional<long> peakGrowthKib(const std::function<bool()>& work);

}  // namespace testing_support
