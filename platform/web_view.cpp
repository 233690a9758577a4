/*
 * Each page runs in its own Duktape heap whose user data points back at the WebView, so the native
 * functions under the global __native can find it. The prelude builds window, console, timers and
 * location on top of those functions. A navigation, from native code or from a page changing
 * location, is resolved against the page URL and passed to navigate. navigate asks the delegate,
 * treats a change after "#" alone as the same document, and otherwise has loadDocument read the
 * file, replace the heap and run the start script and page scripts in order. Page timers live in
 * the heap stash's "timers" object keyed by id, and each has a run-loop timer; the generation
 * counter and the alive token stop a late callback from reaching a new heap or a destroyed view.
 */
#include "platform/web_view.h"

#include <duktape.h>

#include <cassert>
#include <cstdlib>
#include <string>

#include "platform/engine_text.h"
#include "platform/file_io.h"
#include "platform/html_scripts.h"
#include "platform/process.h"
#include "platform/system_log.h"
#include "platform/trace.h"
#include "platform/url.h"

namespace platform {
namespace {

// What every page gets before its own scripts: window, console, timers, location.
constexpr const char* kPrelude = R"JS(
var window = this;
window.self = window;
window.console = (function () {
  function write() {
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts.push(String(arguments[i]));
    __native.log(parts.join(' '));
  }
  return { log: write, info: write, warn: write, error: write, debug: write };
})();
window.setTimeout = function (fn, ms) {
  if (typeof fn !== 'function') return 0;
  var args = Array.prototype.slice.call(arguments, 2);
  return __native.setTimeout(function () { fn.apply(window, args); }, Number(ms) || 0);
};
window.clearTimeout = function (id) { __native.clearTimeout(Number(id) || 0); };
(function () {
  function href() { return __native.url(); }
  function go(url) { __native.navigate(String(url)); }
  var location = {};
  Object.defineProperty(location, 'href', { get: href, set: go, enumerable: true });
  Object.defineProperty(location, 'hash', {
    enumerable: true,
    get: function () {
      var h = href(), i = h.indexOf('#');
      return (i < 0 || i === h.length - 1) ? '' : h.substring(i);
    },
    set: function (v) {
      v = String(v);
      if (v.charAt(0) === '#') v = v.substring(1);
      var h = href(), i = h.indexOf('#');
      go((i < 0 ? h : h.substring(0, i)) + '#' + v);
    }
  });
  location.assign = go;
  location.replace = go;
  location.toString = href;
  Object.defineProperty(window, 'location', { get: function () { return location; }, set: go });
})();
)JS";

// Aborts, because the engine cannot continue after a fatal error.
void fatalHandler(void* /*udata*/, const char* message) {
  log(std::string("JavaScript engine fatal error: ") + (message ? message : "unknown"));
  std::abort();
}

// The udata is the `this` that resetContext passed to duk_create_heap.
WebView* selfOf(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return static_cast<WebView*>(functions.udata);
}

std::string stringAt(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  // duk_safe_to_lstring converts any value to text, and errors raised by the conversion are
  // caught.
  const char* text = duk_safe_to_lstring(ctx, index, &length);
  return engineTextToUtf8(std::string_view(text, length));
}

// Native text enters the engine in its own form, so that it equals the same text written in a
// page script.
void pushText(duk_context* ctx, std::string_view utf8) {
  std::string text = utf8ToEngineText(utf8);
  duk_push_lstring(ctx, text.data(), text.size());
}

// Pushes an error object whose message is native text.
void pushError(duk_context* ctx, duk_errcode_t code, std::string_view message) {
  // The message is set afterwards so that it goes through pushText like any other native text.
  duk_push_error_object(ctx, code, "");
  pushText(ctx, message);
  duk_put_prop_string(ctx, -2, "message");
}

// A URL that no reference resolution can form is refused before anyone is asked about it.
void refuseInvalidUrl(const std::string& reference) {
  log("Navigation to an invalid URL ignored: " + reference);
  trace("page error", "navigation to an invalid URL ignored: " + reference);
}

}  // namespace

// Native functions of the page. Each does its work in C++ and throws into the page only
// after every C++ object of its own has gone (the engine unwinds with longjmp).
struct WebView::Native {
  static duk_ret_t postMessage(duk_context* ctx) {
    bool failed = false;
    {
      WebView* self = selfOf(ctx);
      std::string name = stringAt(ctx, 0);
      std::string message = stringAt(ctx, 1);
      auto handler = self->handlers_.find(name);
      if (handler == self->handlers_.end()) {
        failed = true;
        pushError(ctx, DUK_ERR_TYPE_ERROR, "no native handler named " + name);
      } else {
        std::string answer;
        try {
          // Exceptions are caught here so that none crosses into the engine.
          answer = handler->second(message);
        } catch (const std::exception& e) {
          failed = true;
          pushError(ctx, DUK_ERR_ERROR, "native handler " + name + " failed: " + e.what());
        } catch (...) {
          failed = true;
          pushError(ctx, DUK_ERR_ERROR, "native handler " + name + " failed");
        }
        if (!failed) pushText(ctx, answer);
      }
    }
    if (failed) return duk_throw(ctx);
    return 1;
  }

  static duk_ret_t url(duk_context* ctx) {
    pushText(ctx, selfOf(ctx)->url_);
    return 1;
  }

  static duk_ret_t navigate(duk_context* ctx) {
    WebView* self = selfOf(ctx);
    std::string reference = stringAt(ctx, 0);
    // Resolved now, against the URL of the page making the call.
    auto resolved = resolveUrl(self->url_, reference);
    if (!resolved) {
      refuseInvalidUrl(reference);
      return 0;
    }
    std::weak_ptr<int> alive = self->alive_;
    // The load runs later on the main run loop rather than inside the running script, whose heap a
    // load would destroy; the alive token skips it once the view is gone.
    mainRunLoop().post([self, alive, target = *resolved] {
      if (!alive.expired()) self->navigate(target, NavigationType::Other);
    });
    return 0;
  }

  static duk_ret_t consoleLog(duk_context* ctx) {
    std::string text = stringAt(ctx, 0);
    log("console: " + text);
    trace("console", text);
    return 0;
  }

  static duk_ret_t setTimeout(duk_context* ctx) {
    WebView* self = selfOf(ctx);
    // A non-function gives undefined and schedules nothing.
    if (!duk_is_function(ctx, 0)) return 0;
    double delay = duk_get_number_default(ctx, 1, 0);
    // NaN and negative delays become 0.
    if (!(delay >= 0)) delay = 0;
    // Delays are capped at one day: 1e12 ms becomes 86,400,000.
    if (delay > 24.0 * 3600 * 1000) delay = 24.0 * 3600 * 1000;
    // Ids start at 1 and are never reused, not even after the page changes.
    std::uint64_t id = self->nextTimer_++;
    std::string key = std::to_string(id);
    // The function is stored in the heap stash so that the collector keeps it until the timer
    // fires or is cleared. The "timers" object is created on first use, leaving the stack as
    // [stash, timers] either way.
    duk_push_heap_stash(ctx);
    if (!duk_get_prop_string(ctx, -1, "timers")) {
      duk_pop(ctx);
      duk_push_object(ctx);
      duk_dup_top(ctx);
      duk_put_prop_string(ctx, -3, "timers");
    }
    duk_dup(ctx, 0);
    duk_put_prop_string(ctx, -2, key.c_str());
    duk_pop_2(ctx);
    std::weak_ptr<int> alive = self->alive_;
    // resetContext increases the generation, so a callback queued for an earlier page does
    // nothing.
    std::uint64_t generation = self->generation_;
    self->runLoopTimers_[id] = mainRunLoop().postAfter(
        std::chrono::milliseconds(static_cast<long long>(delay)), [self, alive, generation, id] {
          if (!alive.expired() && self->generation_ == generation) fireTimer(self, id);
        });
    duk_push_number(ctx, static_cast<double>(id));
    return 1;
  }

  static duk_ret_t clearTimeout(duk_context* ctx) {
    WebView* self = selfOf(ctx);
    double raw = duk_get_number_default(ctx, 0, 0);
    // Page numbers may be anything; only whole ids that were handed out can match.
    if (!(raw >= 1 && raw <= 9007199254740992.0)) return 0;
    auto id = static_cast<std::uint64_t>(raw);
    auto timer = self->runLoopTimers_.find(id);
    if (timer == self->runLoopTimers_.end()) return 0;
    mainRunLoop().cancelTimer(timer->second);
    self->runLoopTimers_.erase(timer);
    std::string key = std::to_string(id);
    duk_push_heap_stash(ctx);
    // Removing the function lets the collector reclaim it.
    if (duk_get_prop_string(ctx, -1, "timers")) duk_del_prop_string(ctx, -1, key.c_str());
    duk_pop_2(ctx);
    return 0;
  }

  static void fireTimer(WebView* self, std::uint64_t id) {
    // Erased first, so a clearTimeout of this id from inside the callback finds nothing.
    self->runLoopTimers_.erase(id);
    duk_context* ctx = self->ctx_;
    std::string key = std::to_string(id);
    duk_push_heap_stash(ctx);
    bool found = duk_get_prop_string(ctx, -1, "timers") &&
                 duk_get_prop_string(ctx, -1, key.c_str()) && duk_is_function(ctx, -1);
    if (!found) {
      duk_pop_3(ctx);
      return;
    }
    // The entry is deleted before the call, so each timer fires at most once.
    duk_del_prop_string(ctx, -2, key.c_str());
    // The call replaces the function with its result or error, and pop_3 then removes it along
    // with timers and the stash.
    if (duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS) {
      std::string error = stringAt(ctx, -1);
      log("JavaScript error in a timer: " + error);
      trace("page error", error + " (in a timer)");
    }
    duk_pop_3(ctx);
  }
};

WebView::WebView() {
  resetContext();
}

WebView::~WebView() {
  for (const auto& [id, timer] : runLoopTimers_) {
    // Cancels the timers only while a Process still exists.
    if (Process::exists()) mainRunLoop().cancelTimer(timer);
  }
  if (ctx_ != nullptr) duk_destroy_heap(ctx_);
}

void WebView::addMessageHandler(const std::string& name, MessageHandler handler) {
  handlers_[name] = std::move(handler);
}

void WebView::resetContext() {
  // Timers of the old page are cancelled before its heap goes away.
  for (const auto& [id, timer] : runLoopTimers_) mainRunLoop().cancelTimer(timer);
  runLoopTimers_.clear();
  if (ctx_ != nullptr) duk_destroy_heap(ctx_);
  ++generation_;
  // `this` becomes the heap's udata, which selfOf reads back.
  ctx_ = duk_create_heap(nullptr, nullptr, nullptr, this, fatalHandler);
  if (ctx_ == nullptr) fatalHandler(nullptr, "cannot create a JavaScript heap");
  duk_push_global_object(ctx_);
  duk_push_object(ctx_);
  // The engine pads missing arguments with undefined up to each declared count.
  const duk_function_list_entry functions[] = {{"postMessage", Native::postMessage, 2},
                                               {"url", Native::url, 0},
                                               {"navigate", Native::navigate, 1},
                                               {"log", Native::consoleLog, 1},
                                               {"setTimeout", Native::setTimeout, 2},
                                               {"clearTimeout", Native::clearTimeout, 1},
                                               {nullptr, nullptr, 0}};
  duk_put_function_list(ctx_, -1, functions);
  duk_put_prop_string(ctx_, -2, "__native");
  duk_pop(ctx_);
  // Runs last because the prelude calls __native, which must exist by then.
  runScript(kPrelude, "prelude");
}

bool WebView::runScript(std::string_view source, const std::string& name) {
  // The name is pushed first because compiling takes it from the top of the stack as the file
  // name. Compile and call each replace the top value, so exactly one value is left to pop.
  pushText(ctx_, name);
  bool ok = duk_pcompile_lstring_filename(ctx_, 0, source.data(), source.size()) == 0 &&
            duk_pcall(ctx_, 0) == DUK_EXEC_SUCCESS;
  if (!ok) {
    std::string error = stringAt(ctx_, -1);
    log("JavaScript error in " + name + ": " + error);
    trace("page error", error + " (in " + name + ")");
  }
  duk_pop(ctx_);
  return ok;
}

EvaluationResult WebView::evaluate(std::string_view script) {
  // The engine is single-threaded: pages are only ever touched from the main thread.
  assert(!Process::exists() || mainRunLoop().isMainThread());
  EvaluationResult result;
  result.ok = duk_peval_lstring(ctx_, script.data(), script.size()) == 0;
  // An undefined result leaves the text empty. A failure always has text.
  if (!result.ok || !duk_is_undefined(ctx_, -1)) result.text = stringAt(ctx_, -1);
  duk_pop(ctx_);
  // Callers of page calls ignore the outcome; a page fault must still show somewhere.
  if (!result.ok) trace("page error", result.text);
  return result;
}

void WebView::loadRequest(const UrlRequest& request) {
  auto absolute = resolveUrl(url_, request.url);
  if (!absolute) {
    refuseInvalidUrl(request.url);
    return;
  }
  navigate(*absolute, NavigationType::Other);
}

void WebView::navigate(const std::string& url, NavigationType type) {
  // The delegate can refuse before anything changes.
  if (delegate_ != nullptr && !delegate_->shouldStartLoadWithRequest(*this, {url}, type)) return;
  bool sameDocument = url.find('#') != std::string::npos && url_ != "about:blank" &&
                      urlWithoutFragment(url) == urlWithoutFragment(url_);
  if (sameDocument) {
    url_ = url;
    return;
  }
  loadDocument(url);
}

void WebView::loadDocument(const std::string& url) {
  loading_ = true;
  if (delegate_ != nullptr) delegate_->webViewDidStartLoad(*this);
  auto path = filePathOfUrl(url);
  auto html = path ? readFile(*path) : std::nullopt;
  if (!html) {
    loading_ = false;
    // A file URL whose file cannot be read is "page not found"; any other URL is unsupported.
    Error error{"WebView", path ? kErrorPageNotFound : kErrorUnsupportedUrl,
                path ? "The requested page was not found: " + url
                     : "Only local pages can be shown: " + url};
    log(error.localizedDescription);
    if (delegate_ != nullptr) delegate_->didFailLoadWithError(*this, error);
    return;
  }
  // The heap is replaced only after the file has been read, so a failed load leaves the current
  // page running.
  resetContext();
  url_ = url;
  if (!startScript_.empty()) runScript(startScript_, "start script");
  // A failing script is logged by runScript and does not stop later scripts.
  for (const PageScript& script : scriptsOfHtml(*html)) {
    if (!script.external()) {
      // Inline scripts are named after the page URL without its fragment.
      runScript(script.source, urlWithoutFragment(url_));
      continue;
    }
    // The src is resolved against the new page URL. A failure at any step is logged and that
    // script is skipped.
    auto scriptUrl = resolveUrl(url_, script.src);
    auto scriptPath = scriptUrl ? filePathOfUrl(*scriptUrl) : std::nullopt;
    auto source = scriptPath ? readFile(*scriptPath) : std::nullopt;
    if (!source) {
      log("Script not found: " + script.src);
      continue;
    }
    runScript(*source, script.src);
  }
  loading_ = false;
  // Reached once per successful load, after every script has run.
  if (delegate_ != nullptr) delegate_->webViewDidFinishLoad(*this);
}

}  // namespace platform
