// The push payload: for any JSON dictionary, the page engine parses the call to the page's
// function, and every key and value, nested dictionaries flattened, arrives unchanged, with
// foreground saying whether the application was active. A payload whose lists nest deeper
// than the engine compiles reaches the page not at all.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bridge/page_call.h"
#include "fuzz/support/fuzz_app.h"
#include "push/push_plugin.h"

namespace {

// A number inside a list arrives as the page engine reads its literal, which need not be the
// nearest double: Duktape reads 9007199254740993 as 9007199254740994. Read in place, as
// copying at every level would take time with the square of the depth.
void readAsEngine(platform::Json& value) {
  if (value.is_number()) {
    value = fuzzing::pageValue(value.dump());
  } else if (value.is_structured()) {
    for (auto& item : value) readAsEngine(item);
  }
}

platform::Json asEngineReadsIt(const platform::Json& value) {
  platform::Json out = value;
  readAsEngine(out);
  return out;
}

// Texts and lists arrive as they were, null as null; numbers and booleans in their text form.
platform::Json asPageGetsIt(const platform::Json& value) {
  if (value.is_number() || value.is_boolean()) return bridge::textForm(value);
  return asEngineReadsIt(value);
}

// What the page should get: nested dictionaries flattened, a later key replacing an earlier.
// Answers how deep the lists of its values nest.
std::size_t flatten(const platform::Json& dictionary, platform::Json& out) {
  std::size_t deepest = 0;
  for (const auto& [key, value] : dictionary.items()) {
    if (value.is_object()) {
      deepest = std::max(deepest, flatten(value, out));
    } else {
      deepest = std::max(deepest, fuzzing::nestingOf(value));
      out.erase(key);
      out[key] = asPageGetsIt(value);
    }
  }
  return deepest;
}

// The deepest lists the engine compiles in a page call of the documented form.
std::size_t deepestCompiledLists() {
  static const std::size_t deepest = [] {
    fuzzing::page("window.fuzzProbe = function () {};");
    std::size_t found = fuzzing::deepestWorking([](std::size_t depth) {
      return fuzzing::app()
          .webView()
          .evaluate("fuzzProbe({\"a\":" + fuzzing::nestedLists(depth) + ",foreground:\"0\"});")
          .ok;
    });
    std::fprintf(stderr, "The page engine compiles a page call whose lists nest %zu deep\n", found);
    return found;
  }();
  return deepest;
}

// Key order aside; numbers as doubles, both having come out of the page engine.
bool sameValue(const platform::Json& sent, const platform::Json& got) {
  if (sent.is_number() && got.is_number()) return sent.get<double>() == got.get<double>();
  if (sent.is_array() && got.is_array()) {
    if (sent.size() != got.size()) return false;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (!sameValue(sent[i], got[i])) return false;
    }
    return true;
  }
  if (sent.is_object() && got.is_object()) {
    if (sent.size() != got.size()) return false;
    for (const auto& [key, value] : sent.items()) {
      auto it = got.find(key);
      if (it == got.end() || !sameValue(value, *it)) return false;
    }
    return true;
  }
  return sent == got;
}

std::shared_ptr<push::PushPlugin> plugin() {
  static std::shared_ptr<push::PushPlugin> registered = [] {
    fuzzing::app().call("PushPlugin", "register", platform::Json::array({{{"ecb", "onPush"}}}));
    return std::dynamic_pointer_cast<push::PushPlugin>(
        fuzzing::app().viewController().pluginForService("PushPlugin"));
  }();
  return registered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::textOf(data, size);
  platform::Json payload = platform::Json::parse(text, nullptr, false);
  if (!payload.is_object()) return 0;
  platform::Json expected = platform::Json::object();
  std::size_t deepest = flatten(payload, expected);
  expected.erase("foreground");
  auto pushPlugin = plugin();
  fuzzing::check(pushPlugin != nullptr, "the push plug-in is mapped");
  fuzzing::forgetReceived();
  // Whether the application was active when the notification came: odd lengths say it was.
  const bool active = size % 2 == 1;
  pushPlugin->setIsInline(active);
  pushPlugin->setNotificationMessage(payload);
  pushPlugin->notificationReceived();
  fuzzing::app().runUntilIdle();
  platform::Json received = fuzzing::deepPageValue("app.received");
  if (deepest > deepestCompiledLists()) {
    fuzzing::check(received == platform::Json::array(),
                   "lists nested deeper than the engine compiles reach the page not at all",
                   received.dump());
    return 0;
  }
  fuzzing::check(received.is_array() && received.size() == 1 && received[0]["call"] == "onPush" &&
                     received[0]["args"].size() == 1,
                 "the page function is called once with one argument", received.dump());
  platform::Json got = received[0]["args"][0];
  fuzzing::check(got.is_object() && got["foreground"] == (active ? "1" : "0"),
                 "foreground says whether the application was active", got.dump());
  got.erase("foreground");
  fuzzing::check(sameValue(expected, got), "every key and value arrives unchanged",
                 expected.dump() + "\n" + got.dump());
  return 0;
}
