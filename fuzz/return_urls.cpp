// Return URLs: any URL through the application's open-URL path reaches the page's
// handleOpenURL exactly as it was given.
#include <string>

#include "fuzz/support/fuzz_app.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string url(fuzzing::textOf(data, size));
  // The page's texts are Unicode: bytes that are not UTF-8 cannot reach it as they are.
  if (!platform::isValidUtf8(url)) return 0;
  auto& app = fuzzing::app();
  fuzzing::forgetReceived();
  bool answered = app.application().openFromOutside(url, "com.tencent.xin", nullptr);
  app.runUntilIdle();
  // A URL holding U+0000 may be refused whole; it is never cut short.
  bool mayRefuse = url.find('\0') != std::string::npos;
  fuzzing::check(answered || mayRefuse, "the open-URL path takes the URL", url);
  platform::Json received = fuzzing::pageValue("app.received");
  int calls = 0;
  for (const auto& entry : received) {
    if (entry["call"] != "handleOpenURL") continue;
    ++calls;
    fuzzing::check(entry["args"] == platform::Json::array({url}),
                   "handleOpenURL receives exactly the URL", url + "\n" + entry.dump());
  }
  fuzzing::check(calls == (answered ? 1 : 0), "handleOpenURL is called once for a taken URL", url);
  return 0;
}
