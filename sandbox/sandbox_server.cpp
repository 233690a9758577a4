// The sandbox server over cpp-httplib.
#include "sandbox/sandbox_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/socket.h>

#include "platform/trace.h"
#include "sandbox/self_signed_certificate.h"

namespace sandbox {
namespace {

// This route is registered before the catch-all POST, since cpp-httplib tries routes in
// registration order and the first match answers.
constexpr const char* kUnifiedOrderPath = "/pay/unifiedorder";

// Excluding these keeps the recorded headers to what the client sent.
bool isTransportNote(const std::string& name) {
  // cpp-httplib files the peer's addresses among the request headers.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

// The library's default adds SO_REUSEPORT, with which a second server binds the same port and
// the kernel splits connections between the two.
void exclusiveAddress(socket_t socket) {
  // Only SO_REUSEADDR is set, so the port can be rebound while old connections linger, but a
  // second live server cannot bind it.
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace

// The listener thread's handlers reach this through a raw pointer. The mutex guards stopping,
// mode, fixed and recorded, and wake is signalled only by stop.
class SandboxServer::Impl {
 public:
  Options options;
  std::optional<SelfSignedCertificate> identity;
  std::unique_ptr<httplib::Server> server;
  std::thread listener;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  UnifiedOrderMode mode = UnifiedOrderMode::normal;
  std::map<std::string, FixedAnswer> fixed;
  std::vector<RecordedRequest> recorded;

  // The entry is built outside the lock, which is held only for the append.
  void record(const httplib::Request& request) {
    RecordedRequest entry{request.method, request.path, {}, request.body};
    for (const auto& [name, value] : request.headers) {
      if (!isTransportNote(name)) entry.headers.emplace_back(name, value);
    }
    std::lock_guard lock(mutex);
    recorded.push_back(std::move(entry));
  }

  void answerUnifiedOrder(const httplib::Request& request, httplib::Response& response) {
    record(request);
    traceOrder(request.body);
    std::unique_lock lock(mutex);
    // The mode is read once, so a request already waiting keeps its mode even if
    // setUnifiedOrderMode changes it later.
    UnifiedOrderMode current = mode;
    if (current == UnifiedOrderMode::silence) {
      // Silence holds the request until stop, then answers 503.
      wake.wait(lock, [this] { return stopping; });
      response.status = 503;
      return;
    }
    // Slow delays the answer by one second; a stop during that second cuts it short with 503.
    if (current == UnifiedOrderMode::slow &&
        wake.wait_for(lock, std::chrono::seconds(1), [this] { return stopping; })) {
      response.status = 503;
      return;
    }
    std::string key = options.merchantKey;
    // The key is copied under the lock and the lock is released, so building the answer blocks
    // neither other requests nor stop.
    lock.unlock();
    SandboxAnswer answer = sandbox::answerUnifiedOrder(request.body, key, current);
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
  }

  // What the order asks for, which the client's own trace line never shows.
  static void traceOrder(const std::string& body) {
    auto fields = readFlatXml(body);
    if (!fields) {
      platform::trace("sandbox", "unified order that is no XML document");
      return;
    }
    // A field missing from the order shows as "(none)".
    auto field = [&](std::string_view name) { return fieldOf(*fields, name).value_or("(none)"); };
    platform::trace("sandbox",
                    "unified order " + field("out_trade_no") + ": total_fee " + field("total_fee"));
  }

  void answerFixed(const httplib::Request& request, httplib::Response& response) {
    record(request);
    std::lock_guard lock(mutex);
    // Paths match exactly, with no pattern.
    auto it = fixed.find(request.path);
    if (it == fixed.end()) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    response.status = it->second.status;
    // Headers are set before either body form, so they go out with both.
    for (const auto& [name, value] : it->second.headers) response.set_header(name, value);
    if (it->second.pauseBeforeEachByte.count() > 0) {
      trickle(response, it->second);
      return;
    }
    response.set_content(it->second.body, it->second.contentType.c_str());
  }

  // The provider is called again for each next offset. Each call waits the pause, then writes one
  // byte; at the end it calls done. A two-byte body with a 100 ms pause therefore takes about 300
  // ms. Returning false on stop aborts the response. The body is captured by copy, so a later
  // serve for the same path leaves a flowing response unchanged.
  void trickle(httplib::Response& response, const FixedAnswer& answer) {
    response.set_chunked_content_provider(
        answer.contentType, [this, body = answer.body, pause = answer.pauseBeforeEachByte](
                                size_t offset, httplib::DataSink& sink) {
          {
            std::unique_lock lock(mutex);
            if (wake.wait_for(lock, pause, [this] { return stopping; })) return false;
          }
          if (offset >= body.size()) {
            sink.done();
            return true;
          }
          return sink.write(body.data() + offset, 1);
        });
  }

  // PUT and DELETE are recorded and always answered with 404.
  void answerOther(const httplib::Request& request, httplib::Response& response) {
    record(request);
    response.status = 404;
    response.set_content("not found", "text/plain");
  }
};

std::unique_ptr<SandboxServer> SandboxServer::start(Options options) {
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  if (impl->options.tls) {
    // The identity keeps the key and certificate alive for the TLS server that uses them.
    impl->identity = makeSelfSignedCertificate(impl->options.hostName);
    if (!impl->identity) return nullptr;
    impl->server = std::make_unique<httplib::SSLServer>(impl->identity->certificate.get(),
                                                        impl->identity->key.get());
  } else {
    impl->server = std::make_unique<httplib::Server>();
  }
  if (!impl->server->is_valid()) return nullptr;

  // Handlers hold this raw pointer. The Impl outlives them because stop joins the listener before
  // the Impl is destroyed.
  Impl* self = impl.get();
  // A connection that idles between requests must not hold up stopping for long.
  impl->server->set_keep_alive_timeout(1);
  // Replaces the library's default socket options with exclusiveAddress.
  impl->server->set_socket_options(exclusiveAddress);
  // Accepted sockets inherit this from the listening one; without it every answer waits for
  // the peer's delayed acknowledgement.
  impl->server->set_tcp_nodelay(true);
  impl->server->Post(kUnifiedOrderPath, [self](const auto& request, auto& response) {
    self->answerUnifiedOrder(request, response);
  });
  auto fixed = [self](const auto& request, auto& response) {
    self->answerFixed(request, response);
  };
  // ".*" matches every path, so any GET goes to the fixed answers, and unknown paths get 404
  // there.
  impl->server->Get(".*", fixed);
  // A POST elsewhere can be answered too, for example with a redirect.
  impl->server->Post(".*", fixed);
  auto other = [self](const auto& request, auto& response) {
    self->answerOther(request, response);
  };
  impl->server->Put(".*", other);
  impl->server->Delete(".*", other);

  // Port 0 takes whatever bind_to_any_port returns, -1 on failure. A fixed port is kept only if
  // binding to it succeeds.
  impl->port = options.port == 0
                   ? impl->server->bind_to_any_port("127.0.0.1")
                   : (impl->server->bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (impl->port <= 0) return nullptr;
  impl->listener = std::thread([self] { self->server->listen_after_bind(); });
  // stop() only takes effect once the loop runs, so wait for it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every millisecond for up to ten seconds. On timeout the loop is stopped and its thread
  // joined before failing.
  while (!impl->server->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      impl->server->stop();
      impl->listener.join();
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The constructor is private, so start is the only way to get a server.
  return std::unique_ptr<SandboxServer>(new SandboxServer(std::move(impl)));
}

SandboxServer::SandboxServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SandboxServer::~SandboxServer() {
  stop();
}

void SandboxServer::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the lock so a handler cannot miss it between its check and its wait.
    impl_->stopping = true;
  }
  // Wakes silent, slow and trickling handlers before the server stops, so their threads can
  // finish.
  impl_->wake.notify_all();
  impl_->server->stop();
  // The joinable check lets stop run again, as the destructor does after an explicit stop.
  if (impl_->listener.joinable()) impl_->listener.join();
}

int SandboxServer::port() const {
  return impl_->port;
}

std::string SandboxServer::host() const {
  return "127.0.0.1:" + std::to_string(impl_->port);
}

std::string SandboxServer::baseUrl() const {
  return (impl_->options.tls ? "https://" : "http://") + host();
}

const std::string& SandboxServer::certificatePem() const {
  // A static empty string lets a plain-HTTP server return a reference too.
  static const std::string none;
  return impl_->identity ? impl_->identity->certificatePem : none;
}

void SandboxServer::setUnifiedOrderMode(UnifiedOrderMode mode) {
  std::lock_guard lock(impl_->mutex);
  impl_->mode = mode;
}

void SandboxServer::serve(const std::string& path, FixedAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  // Replaces any answer already set for the path; requests arriving afterwards see the new one.
  impl_->fixed[path] = std::move(answer);
}

std::vector<RecordedRequest> SandboxServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
  return impl_->recorded;
}

}  // namespace sandbox
