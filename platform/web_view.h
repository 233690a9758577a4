// The web view: a page is an HTML file whose scripts run in a Duktape JavaScript context.
//
// What it does: loads file URLs (the bundle's pages), runs the start script set by its owner
// and then the page's scripts (inline and local src files) in document order; evaluates
// script synchronously on the main thread; asks its delegate before every navigation (a URL
// asked for by native code, or the page setting location.href or location.hash) and goes
// ahead only on yes; tells the delegate when a load starts, finishes (once per page) or fails;
// resolves the page's relative URLs (navigation, script src) against the page's URL as RFC 3986
// says, so a hash route never leaks into them and a query stays in the page's URL, and refuses
// a URL that cannot be resolved as a "page error", loading nothing;
// hands the page native texts (answers, its URL, error messages) equal to the same texts
// written in a page script;
// gives the page console.log, setTimeout/clearTimeout and a message channel to native code;
// traces every error the page raises (in evaluated script, page scripts and timers) as a
// "page error", since callers of page calls do not look at the outcome.
// What it does not: no DOM, no rendering, no network pages, no Promise.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/geometry.h"

struct duk_hthread;

namespace platform {

class WebView;

struct UrlRequest {
  std::string url;
};

enum class NavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  Other
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(WebView&, const UrlRequest&, NavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void didFailLoadWithError(WebView&, const Error&) {}
};

struct EvaluationResult {
  bool ok = false;
  // The result's text form, or the error's text when the script failed.
  std::string text;
};

class WebView {
 public:
  // Answers a page's message to a named handler with a text.
  using MessageHandler = std::function<std::string(const std::string& message)>;

  WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }
  // Runs at the start of every page, before the page's own scripts.
  void setDocumentStartScript(std::string script) { startScript_ = std::move(script); }
  // The page reaches it as __native.postMessage(name, text), which returns the answer.
  void addMessageHandler(const std::string& name, MessageHandler handler);

  // A navigation asked for by native code.
  void loadRequest(const UrlRequest& request);
  // Evaluates script in the page on the calling (main) thread.
  EvaluationResult evaluate(std::string_view script);

  const std::string& url() const { return url_; }
  bool isLoading() const { return loading_; }
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color) { backgroundColor_ = color; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

  // Used by the script engine's native functions.
  struct Native;

 private:
  void navigate(const std::string& url, NavigationType type);
  void loadDocument(const std::string& url);
  void resetContext();
  bool runScript(std::string_view source, const std::string& name);

  duk_hthread* ctx_ = nullptr;
  std::uint64_t generation_ = 0;
  std::string url_ = "about:blank";
  bool loading_ = false;
  std::string startScript_;
  WebViewDelegate* delegate_ = nullptr;
  std::map<std::string, MessageHandler> handlers_;
  Color backgroundColor_ = Color::white();
  bool opaque_ = true;
  std::uint64_t nextTimer_ = 1;
  std::map<std::uint64_t, std::uint64_t> runLoopTimers_;  // page timer id to run-loop timer
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
