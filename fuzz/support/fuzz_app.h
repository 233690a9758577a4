// What the fuzz targets share: a property check that stops the run with a plain message, and
// the whole application started once per fuzzing process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "tests/support/app_harness.h"

namespace fuzzing {

// Prints what failed and aborts, so libFuzzer keeps the input as a finding.
void check(bool holds, std::string_view property, std::string_view detail = {});

std::string_view textOf(const std::uint8_t* data, std::size_t size);

// A service of the fuzzing application whose action "echo" answers status 1 with the
// command's arguments as JSON text.
inline constexpr const char* kEchoService = "Echo";

// The application, launched on first use and kept for every input of the run.
testing_support::AppHarness& app();
// Evaluates script in the page; a page error is a finding.
std::string page(const std::string& script);
// A page expression's value, through JSON.
platform::Json pageValue(const std::string& expression);
// Forgets what the page and the log captured so far, so long runs stay small.
void forgetReceived();

}  // namespace fuzzing
