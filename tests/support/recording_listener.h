// A bare HTTP/1.1 listener on 127.0.0.1 that keeps each request's head as the bytes arrived and
// answers every request itself, then closes the connection: 403 to a CONNECT, else 200 with a
// fixed body. It stands for a proxy, or for a server that must see exactly what a client wrote
// (a parsing server drops or rewrites some header lines before anyone can look).
//
// It does not follow a tunnel, speak TLS, or keep a connection open for a second request.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A TCP socket listening on 127.0.0.1 at a port the system chose, and that port; the socket is
// -1 and the port 0 when it could not listen.
struct LoopbackSocket {
  int socket = -1;
  int port = 0;
};
LoopbackSocket listenOnLoopback(int backlog);

struct RecordedHead {
  std::string requestLine;               // "GET http://host/path HTTP/1.1", "CONNECT host:443 ..."
  std::vector<std::string> headerLines;  // as received, without the line ends
};

class RecordingListener {
 public:
  explicit RecordingListener(std::string body = "from the listener");
  RecordingListener(const RecordingListener&) = delete;
  RecordingListener& operator=(const RecordingListener&) = delete;
  ~RecordingListener();

  // 0 when it could not listen.
  int port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string url() const;
  const std::string& body() const { return body_; }
  std::vector<RecordedHead> heads() const;
  std::vector<std::string> requestLines() const;

 private:
  void serve();
  void answer(int connection);

  std::string body_;
  int socket_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<RecordedHead> heads_;
  std::thread thread_;
};

}  // namespace testing_support
