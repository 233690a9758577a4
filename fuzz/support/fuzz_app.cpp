/*
 * Builds the one application that every fuzz input shares, and the helpers that talk to its page.
 * The application comes from a temporary copy of the sample bundle whose config maps the echo
 * service to a plug-in class registered here. It is built unlaunched and launched only after that
 * class is registered. Page helpers run script through its web view, stop the run on a page error
 * and bring values back as JSON text. The depth helpers measure values and bisect for the depth
 * where a probe first fails.
 */
#include "fuzz/support/fuzz_app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bridge/plugin_result.h"
#include "container/plugin.h"
#include "container/plugin_host.h"
#include "container/plugin_registry.h"
#include "tests/support/test_process.h"

namespace fuzzing {
namespace {

// Answers every command with its arguments as JSON text.
class EchoPlugin : public container::Plugin {
 public:
  void echo(const bridge::PluginCommand& command) {
    pluginHost().sendResult(bridge::PluginResult::ok(command.arguments.dump()), command.callbackId);
  }
};

struct BundleCopy {
  BundleCopy() {
    bundle = testing_support::copySampleBundle(folder, [](platform::Json& config, platform::Json&) {
      // The class name here must match the one registered in launched, or the echo service has no
      // class behind it.
      config["plugins"][kEchoService] = "FuzzEcho";
    });
  }
  ~BundleCopy() {
    // The error_code overload keeps a failed cleanup from throwing out of a destructor at process
    // exit.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder = testing_support::makeTempDir("kestrane-fuzz-bundle");
  std::filesystem::path bundle;
};

testing_support::AppHarness::Options harnessOptions(const std::filesystem::path& bundle) {
  testing_support::AppHarness::Options options;
  options.process.bundle = bundle;
  // Launched once the echo class is known to this process.
  options.launch = false;
  return options;
}

testing_support::AppHarness& launched(testing_support::AppHarness& harness) {
  // Registration has to come before launch, which is why the harness options turn launching off.
  container::PluginRegistry::shared().addClass<EchoPlugin>("FuzzEcho",
                                                           {{"echo", &EchoPlugin::echo}});
  harness.launch();
  return harness;
}

}  // namespace

void check(bool holds, std::string_view property, std::string_view detail) {
  if (holds) return;
  std::fprintf(stderr, "Property failed: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  // The view aliases the caller's bytes and is valid only while that buffer lives.
  return {reinterpret_cast<const char*>(data), size};
}

testing_support::AppHarness& app() {
  // The bundle outlives the application that reads it.
  static BundleCopy bundle;
  // Function-local statics start in order on the first call: bundle, then harness, then one
  // launch. Later calls return the same launched harness.
  static testing_support::AppHarness harness(harnessOptions(bundle.bundle));
  static testing_support::AppHarness& app = launched(harness);
  return app;
}

std::string page(const std::string& script) {
  auto result = app().webView().evaluate(script);
  check(result.ok, "page script runs", script + " raised " + result.text);
  return result.text;
}

platform::Json pageValue(const std::string& expression) {
  std::string text = page("JSON.stringify(" + expression + ")");
  // An empty result gives a null Json. Text that fails to parse gives a discarded value instead of
  // throwing, because the third argument turns exceptions off.
  return text.empty() ? platform::Json() : platform::Json::parse(text, nullptr, false);
}

platform::Json deepPageValue(const std::string& expression) {
  // Past JSON.stringify's depth, without recursion: a stack of what remains to be written,
  // marks standing for punctuation.
  std::string text = page(
      "(function (value) {"
      "  try { return JSON.stringify(value); } catch (e) {}"
      "  function Mark(text) { this.text = text; }"
      "  var out = [], todo = [value];"
      "  while (todo.length > 0) {"
      "    var v = todo.pop();"
      "    if (v instanceof Mark) { out.push(v.text); continue; }"
      "    if (Array.isArray(v)) {"
      "      out.push('['); todo.push(new Mark(']'));"
      "      for (var i = v.length - 1; i >= 0; --i) {"
      "        todo.push(v[i]); if (i > 0) todo.push(new Mark(','));"
      "      }"
      "    } else if (v !== null && typeof v === 'object') {"
      "      var keys = Object.keys(v);"
      "      out.push('{'); todo.push(new Mark('}'));"
      "      for (var k = keys.length - 1; k >= 0; --k) {"
      "        todo.push(v[keys[k]]);"
      "        todo.push(new Mark((k > 0 ? ',' : '') + JSON.stringify(keys[k]) + ':'));"
      "      }"
      "    } else {"
      "      out.push(JSON.stringify(v));"
      "    }"
      "  }"
      "  return out.join('');"
      "})(" +
      expression + ")");
  return platform::Json::parse(text, nullptr, false);
}

std::size_t nestingOf(const platform::Json& value) {
  std::size_t deepest = 0;
  if (value.is_structured()) {
    // For [[0],1], the inner list counts 1 and the scalar 0, so the maximum is 1 and the outer
    // list makes it 2.
    for (const auto& item : value) deepest = std::max(deepest, nestingOf(item));
    ++deepest;
  }
  return deepest;
}

std::string nestedLists(std::size_t depth) {
  // A depth of 2 gives "[[0]]".
  return std::string(depth, '[') + "0" + std::string(depth, ']');
}

std::size_t deepestWorking(const std::function<bool(std::size_t depth)>& works) {
  std::size_t low = 0;
  std::size_t high = 1 << 16;
  // Bisection needs a working low end and a failing high end, so the limit must lie below 65536.
  check(works(low) && !works(high), "the engine has a nesting limit in reach");
  // The loop keeps works(low) true and works(high) false. When the two are adjacent, low is the
  // deepest working depth: with a limit of 200, the first middle of 32768 fails and the range
  // keeps halving down to 200.
  while (high - low > 1) {
    std::size_t middle = low + (high - low) / 2;
    (works(middle) ? low : high) = middle;
  }
  return low;
}

void forgetReceived() {
  // Setting length to 0 empties each array in place, so every other reference to it sees the empty
  // array.
  page("app.received.length = 0; app.answers.length = 0;");
  app().testProcess().clearCaptured();
}

}  // namespace fuzzing
