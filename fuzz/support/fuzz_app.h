// What the fuzz targets share: a property check that stops the run with a plain message, the
// whole application started once per fuzzing process, and the means to find how deep the
// page engine nests values before one of its limits stops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// A page value made only of JSON's kinds, read at any depth: the engine's JSON.stringify
// refuses values nested past its limit.
platform::Json deepPageValue(const std::string& expression);

// How deep lists and objects nest in a value: 0 for a scalar, 1 for a flat list.
std::size_t nestingOf(const platform::Json& value);
// `depth` lists around 0, as a literal.
std::string nestedLists(std::size_t depth);
// The deepest nesting at which the engine still does what `works` tries, found by bisection:
// the engine's limits are fixed, so each holds below and fails above one depth.
std::size_t deepestWorking(const std::function<bool(std::size_t depth)>& works);
// Forgets what the page and the log captured so far, so long runs stay small.
void forgetReceived();

}  // namespace fuzzing
