/*
 * Serves HTTP on a loopback port the kernel picks, recording the head of each request it receives.
 * A background thread accepts connections one at a time, reads up to the blank line (at most 64
 * KiB) and then any body the Content-Length names. It stores the parsed head under the mutex and
 * answers. A CONNECT gets 403 and anything else 200 with the fixed body, after which the
 * connection is closed. The destructor shuts down the socket to end the blocked accept, joins the
 * thread and closes the socket.
 */
#include "tests/support/recording_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "platform/ascii.h"

namespace testing_support {
namespace {

// A request whose head is not complete within this many bytes is dropped unrecorded.
constexpr size_t kLargestHead = 64 * 1024;

bool sendAll(int connection, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL makes a peer that has closed give an error instead of raising SIGPIPE.
    ssize_t now = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += static_cast<size_t>(now);
  }
  return true;
}

// Splits on CRLF: the first line is the request line, the rest are header lines. For "GET /
// HTTP/1.1\r\nHost: x" that gives "GET / HTTP/1.1" and {"Host: x"}. A last line without CRLF runs
// to the end.
RecordedHead headOf(const std::string& text) {
  RecordedHead head;
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (first) {
      head.requestLine = std::move(line);
      first = false;
    } else {
      head.headerLines.push_back(std::move(line));
    }
    start = end + 2;
  }
  return head;
}

// The first header whose name matches case-insensitively wins, and leading spaces of its value are
// skipped. "Content-Length: 12" gives 12. A value from_chars cannot read, or no such header, gives
// 0.
size_t contentLength(const RecordedHead& head) {
  for (const auto& line : head.headerLines) {
    constexpr std::string_view kName = "content-length:";
    if (platform::lowercaseAscii(line.substr(0, kName.size())) != kName) continue;
    std::string_view value = std::string_view(line).substr(kName.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    size_t length = 0;
    std::from_chars(value.data(), value.data() + value.size(), length);
    return length;
  }
  return 0;
}

}  // namespace

LoopbackSocket listenOnLoopback(int backlog) {
  LoopbackSocket listening;
  listening.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is left zero, so bind takes a free one, which getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listening.socket < 0 ||
      ::bind(listening.socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listening.socket, backlog) != 0 ||
      ::getsockname(listening.socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listening.socket >= 0) ::close(listening.socket);
    // On any failure the socket is closed and an empty result is returned.
    return {};
  }
  listening.port = ntohs(address.sin_port);
  return listening;
}

RecordingListener::RecordingListener(std::string body) : body_(std::move(body)) {
  auto listening = listenOnLoopback(16);
  socket_ = listening.socket;
  port_ = listening.port;
  // The thread starts only when the socket is listening, so the destructor joins only a thread
  // that exists.
  if (socket_ >= 0) thread_ = std::thread([this] { serve(); });
}

RecordingListener::~RecordingListener() {
  // Wakes the blocked accept.
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  // The thread is joined before the socket is closed, so serve never uses a closed descriptor.
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
}

std::string RecordingListener::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedHead> RecordingListener::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

std::vector<std::string> RecordingListener::requestLines() const {
  std::vector<std::string> lines;
  for (const auto& head : heads()) lines.push_back(head.requestLine);
  return lines;
}

void RecordingListener::serve() {
  while (true) {
    int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    // accept fails once the destructor shuts the socket down, which ends the thread.
    if (connection < 0) return;
    // A client that goes quiet must not hold the listener past its end.
    timeval limit{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Connections are handled one after another on this thread, so a slow one delays the next. The
    // receive timeout bounds that wait.
    answer(connection);
    ::close(connection);
  }
}

void RecordingListener::answer(int connection) {
  std::string received;
  size_t end = std::string::npos;
  char buffer[4096];
  // end stays npos if the 64 KiB limit is reached without a blank line, and such a request is then
  // dropped.
  while ((end = received.find("\r\n\r\n")) == std::string::npos && received.size() < kLargestHead) {
    ssize_t now = ::recv(connection, buffer, sizeof buffer, 0);
    // A peer that closes or times out before the head is complete leaves nothing recorded and gets
    // no answer.
    if (now <= 0) return;
    received.append(buffer, static_cast<size_t>(now));
  }
  if (end == std::string::npos) return;
  RecordedHead head = headOf(received.substr(0, end));
  // Read the body too, so that closing does not reset the connection before the answer is read.
  size_t wanted = end + 4 + contentLength(head);
  while (received.size() < wanted) {
    ssize_t now = ::recv(connection, buffer, sizeof buffer, 0);
    if (now <= 0) break;
    received.append(buffer, static_cast<size_t>(now));
  }
  // rfind at position 0 is a prefix test for the CONNECT method.
  bool tunnel = head.requestLine.rfind("CONNECT ", 0) == 0;
  {
    std::lock_guard lock(mutex_);
    // The head is recorded before the answer is sent, so a client holding the answer already finds
    // the head in heads().
    heads_.push_back(std::move(head));
  }
  sendAll(connection, tunnel ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n"
                             : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                   std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                                   body_);
}

}  // namespace testing_support
