/*
 * These tests drive a WebView over pages written under the test process's home folder. A load asks
 * the delegate, runs the document-start script, then runs the page's scripts in document order,
 * reporting start then finish or fail. Navigation started by a page script waits for the run loop,
 * and hash changes keep the page. evaluate answers an ok flag and text, and message handlers pass
 * text between page and native code, with surrogate pairs on the page side and UTF-8 on the native
 * side. Timers run on the run loop, and console output goes to the log.
 */
#include "platform/web_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/url.h"
#include "tests/support/test_process.h"
#include "tests/support/wide_texts.h"

namespace {

using testing_support::TestProcess;

// allow answers every navigation request, asked records the requested URLs in order, and events
// records the load callbacks in order.
class RecordingDelegate : public platform::WebViewDelegate {
 public:
  bool shouldStartLoadWithRequest(platform::WebView&, const platform::UrlRequest& request,
                                  platform::NavigationType) override {
    asked.push_back(request.url);
    return allow;
  }
  void webViewDidStartLoad(platform::WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(platform::WebView&) override { events.push_back("finish"); }
  void didFailLoadWithError(platform::WebView&, const platform::Error&) override {
    events.push_back("fail");
  }
  bool allow = true;
  std::vector<std::string> asked;
  std::vector<std::string> events;
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = process.home() / "site";
    std::filesystem::create_directories(folder / "js");
    write("js/one.js", "order.push('src one');");
    // The page has inline and external scripts in the head and body, a non-JavaScript script type
    // that must not run, and a missing external script that must not stop the ones after it.
    write("index.html",
          "<html><head><script>var order = order || []; order.push('inline head');</script>"
          "<script src='js/one.js'></script><script type='text/template'>order.push('x')</script>"
          "</head><body><script>order.push('inline body');</script>"
          "<script src='js/missing.js'></script><script>order.push('after missing');</script>"
          "</body></html>");
    write("other.html", "<script>var page = 'other';</script>");
    view.setDelegate(&delegate);
    // The start script runs before the page's own scripts, so the page's "order || []" keeps the
    // array it creates.
    view.setDocumentStartScript("var order = ['start script'];");
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
  }
  std::string url(const std::string& name) { return platform::fileUrlOf(folder / name); }

  TestProcess process;
  std::filesystem::path folder;
  RecordingDelegate delegate;
  platform::WebView view;
};

// The expected order shows that the text/template script never ran and that the missing file was
// skipped.
TEST_F(WebViewTest, LoadRunsTheStartScriptThenThePageScriptsInDocumentOrder) {
  view.loadRequest({url("index.html")});
  EXPECT_EQ(view.evaluate("order.join('|')").text,
            "start script|inline head|src one|inline body|after missing");
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"start", "finish"}));
  // Only the page itself is asked about; its script files load without asking the delegate.
  EXPECT_EQ(delegate.asked, (std::vector<std::string>{url("index.html")}));
}

// undefined is ok with empty text, a thrown error is not ok and carries its error text, and a
// syntax error is not ok. An escaped surrogate pair comes back as one four-byte UTF-8 character.
TEST_F(WebViewTest, EvaluationAnswersTheResultOrTheError) {
  EXPECT_EQ(view.evaluate("1 + 2").text, "3");
  EXPECT_TRUE(view.evaluate("undefined").ok);
  EXPECT_EQ(view.evaluate("undefined").text, "");
  auto failed = view.evaluate("nosuchname.x");
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.text.find("ReferenceError"), std::string::npos);
  auto syntax = view.evaluate("function (");
  EXPECT_FALSE(syntax.ok);
  EXPECT_EQ(view.evaluate("'\\ud83d\\ude00 \\u4e2d'").text, "\xF0\x9F\x98\x80 \xE4\xB8\xAD");
}

TEST_F(WebViewTest, PageNavigationAsksTheDelegateFirst) {
  view.loadRequest({url("index.html")});
  delegate.allow = false;
  view.evaluate("location.href = 'other.html'");
  EXPECT_EQ(view.evaluate("typeof page").text, "undefined") << "never inside the page's call";
  // The queued navigation is asked about only when the loop runs; once refused, the view keeps its
  // current URL.
  process.runUntilIdle();
  EXPECT_EQ(delegate.asked.back(), url("other.html"));
  EXPECT_EQ(view.url(), url("index.html"));

  delegate.allow = true;
  // Once allowed, the other page loads after the loop runs, and its script defines page.
  view.evaluate("location.href = 'other.html'");
  process.runUntilIdle();
  EXPECT_EQ(view.evaluate("page").text, "other");
  EXPECT_EQ(delegate.events.back(), "finish");
}

TEST_F(WebViewTest, HashNavigationKeepsThePageAndLoadsNothing) {
  view.loadRequest({url("index.html")});
  // A hash change is still asked about, with the fragment in the URL, but it does not reload: kept
  // survives and only two events occur.
  view.evaluate("var kept = 42; location.hash = '#/a%5Bb';");
  process.runUntilIdle();
  EXPECT_EQ(delegate.asked.back(), url("index.html") + "#/a%5Bb");
  EXPECT_EQ(view.evaluate("kept + ' ' + location.hash").text, "42 #/a%5Bb");
  EXPECT_EQ(delegate.events.size(), 2u) << "one load only";
}

// A missing file and a remote URL each report start then fail, and the view keeps the last page
// that finished.
TEST_F(WebViewTest, AMissingOrRemotePageFailsAndKeepsTheCurrentOne) {
  view.loadRequest({url("index.html")});
  view.loadRequest({url("missing.html")});
  view.loadRequest({"https://example.com/"});
  EXPECT_EQ(delegate.events,
            (std::vector<std::string>{"start", "finish", "start", "fail", "start", "fail"}));
  EXPECT_EQ(view.url(), url("index.html"));
}

// The brackets in the query are escaped in view.url(), the page's scripts still resolve and run,
// and a hash route appends to the escaped URL without a load.
TEST_F(WebViewTest, APageOpenedWithBracketsInItsQueryRunsItsScriptsAndRoutes) {
  view.loadRequest({url("index.html") + "?f[0]=1&ids[]=2"});
  std::string page = url("index.html") + "?f%5B0%5D=1&ids%5B%5D=2";
  EXPECT_EQ(view.url(), page);
  EXPECT_EQ(view.evaluate("order.join('|')").text,
            "start script|inline head|src one|inline body|after missing");
  view.evaluate("location.hash = '#/route'");
  process.runUntilIdle();
  EXPECT_EQ(view.url(), page + "#/route");
  EXPECT_EQ(delegate.events.size(), 2u) << "one load only";
}

TEST_F(WebViewTest, AUrlThatCannotBeResolvedIsRefusedAndLoadsNothing) {
  view.loadRequest({url("index.html")});
  // Clearing first leaves only the refusals in the captured trace. Each invalid URL yields one
  // "page error" line with the reference as given, no delegate question and no load events.
  process.clearCaptured();
  const std::string bad[] = {url("a") + "\x01" + "b.html", "a\tb.html", "http://[::1"};
  std::vector<std::string> refused;
  for (const std::string& reference : bad) {
    view.loadRequest({reference});
    refused.push_back("navigation to an invalid URL ignored: " + reference);
  }
  EXPECT_EQ(process.traced("page error"), refused);
  EXPECT_EQ(delegate.asked, (std::vector<std::string>{url("index.html")})) << "nobody asked";
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(view.url(), url("index.html"));
}

TEST_F(WebViewTest, MessageHandlersAnswerThePage) {
  std::string got;
  view.addMessageHandler("echo", [&](const std::string& message) {
    got = message;
    return "re:" + message;
  });
  EXPECT_EQ(view.evaluate("__native.postMessage('echo', 'hi')").text, "re:hi");
  EXPECT_EQ(got, "hi");
  // An answer is the same text as the page would write it, characters beyond the BMP too.
  struct Case {
    const char* name;
    const char* sent;    // as page source writes it
    const char* native;  // what the handler got, UTF-8
    const char* answer;  // the answer after "re:", as page source writes it
  };
  const Case cases[] = {
      {"an emoji", R"('\ud83d\ude00')", "\U0001F600", R"('\ud83d\ude00')"},
      {"an emoji written as itself", "'\U0001F600'", "\U0001F600", "'\U0001F600'"},
      {"the last plane's last character", R"('\udbff\udfff')", "\U0010FFFF", R"('\udbff\udfff')"},
      {"BMP text beside it", R"('\u65b0\ud83d\ude00x')", "\u65b0\U0001F600x",
       R"('\u65b0\ud83d\ude00x')"},
      {"a lone surrogate", R"('\ud83d')", "\uFFFD", R"('\ufffd')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison runs inside the page, so the answer is checked as the page's own string
    // rather than through the evaluate text.
    auto same = view.evaluate(std::string("__native.postMessage('echo', ") + c.sent +
                              ") === 're:' + " + c.answer);
    EXPECT_EQ(got, c.native);
    EXPECT_EQ(same.text, "true");
  }
  auto unknown = view.evaluate("__native.postMessage('nobody', 'hi')");
  EXPECT_FALSE(unknown.ok);
  view.addMessageHandler(
      "throws", [](const std::string&) -> std::string { throw std::runtime_error("boom"); });
  EXPECT_FALSE(view.evaluate("__native.postMessage('throws', '')").ok);
}

// For each text beyond the BMP, an echo, a native answer and the messages for an unknown handler
// name and a thrown error must each equal the page's literal. A hash route carrying the text must
// also read back unchanged.
TEST_F(WebViewTest, NativeTextsEqualThePagesOwnLiterals) {
  view.loadRequest({url("index.html")});
  std::string native;
  view.addMessageHandler("echo", [](const std::string& message) { return message; });
  view.addMessageHandler("native", [&](const std::string&) { return native; });
  view.addMessageHandler(
      "throws", [&](const std::string&) -> std::string { throw std::runtime_error(native); });
  for (const char* text : testing_support::kTextsBeyondTheBmp) {
    SCOPED_TRACE(text);
    native = text;
    std::string literal = std::string("'") + text + "'";
    // Wraps a call in try/catch so the evaluation yields the error message instead of failing.
    auto raised = [&](const std::string& call) {
      return "(function () { try { " + call + "; } catch (e) { return e.message; } })()";
    };
    const std::string checks[] = {
        "__native.postMessage('echo', " + literal + ") === " + literal,
        "__native.postMessage('native', '') === " + literal,
        raised("__native.postMessage(" + literal + ", '')") + " === 'no native handler named ' + " +
            literal,
        raised("__native.postMessage('throws', '')") + " === 'native handler throws failed: ' + " +
            literal,
    };
    for (const std::string& check : checks) EXPECT_EQ(view.evaluate(check).text, "true") << check;
    view.evaluate("location.hash = '#' + " + literal);
    process.runUntilIdle();
    // The fragment appears in view.url() as raw UTF-8, not percent-escaped.
    EXPECT_EQ(view.url(), url("index.html") + "#" + text);
    std::string hash = "'#' + " + literal;
    EXPECT_EQ(view.evaluate("location.hash === " + hash).text, "true");
    EXPECT_EQ(view.evaluate("location.href.slice(-(" + hash + ").length) === " + hash).text,
              "true");
  }
  native =
      "a\xFF\xC0"
      "b";
  // Each invalid byte from native code becomes one U+FFFD on the page, so the two bad bytes give
  // two.
  EXPECT_EQ(view.evaluate("__native.postMessage('native', '') === 'a\\ufffd\\ufffdb'").text, "true")
      << "bytes that are not UTF-8";
}

TEST_F(WebViewTest, AScriptNameBeyondTheBmpIsThePagesOwnText) {
  write("js/\xF0\x9F\x98\x80.js", "var where = new Error('x').fileName;");
  write("named.html", "<script src='js/\xF0\x9F\x98\x80.js'></script>");
  view.loadRequest({url("named.html")});
  // The file name the script reports must equal the src as the page wrote it, with the emoji raw
  // rather than escaped.
  EXPECT_EQ(view.evaluate("where === 'js/\xF0\x9F\x98\x80.js'").text, "true");
}

TEST_F(WebViewTest, TimersRunOnTheRunLoopAndConsoleGoesToTheLog) {
  view.loadRequest({url("index.html")});
  // The extra setTimeout argument reaches the callback. Nothing fires during evaluate, and the
  // cleared timer never fires.
  view.evaluate(
      "var fired = []; setTimeout(function (a) { fired.push(a); console.log('t', a); },"
      " 0, 'x'); var gone = setTimeout(function () { fired.push('no'); }, 0);"
      " clearTimeout(gone);");
  EXPECT_EQ(view.evaluate("fired.length").text, "0");
  process.runUntilIdle();
  EXPECT_EQ(view.evaluate("fired.join()").text, "x");
  // console.log reaches the log as "console: " followed by its arguments joined with spaces.
  EXPECT_TRUE(process.logContains("console: t x"));
  for (const char* id : {"-1", "1e30", "NaN", "Infinity", "'x'", "0.5"}) {
    SCOPED_TRACE(id);
    // Each of these ids is expected to be accepted by clearTimeout without an error.
    EXPECT_TRUE(view.evaluate(std::string("clearTimeout(") + id + ")").ok);
  }
}

TEST_F(WebViewTest, BackgroundColourIsAProperty) {
  EXPECT_EQ(view.backgroundColor(), platform::Color::white());
  view.setBackgroundColor(platform::Color::black());
  EXPECT_EQ(view.backgroundColor(), platform::Color::black());
  // After a black background is set, the view reports itself opaque.
  EXPECT_TRUE(view.isOpaque());
}

}  // namespace
