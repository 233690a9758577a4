// Stand-in of the IM service (the server the IM client library talks to), and the message
// types that travel between them.
//
// Does: accounts (user name, password) that tests and the host set up; a network connection
// that can be down; a log-in that can take time (the client library waits the delay); one
// session per account, known by a token that the client library keeps instead of the
// password; one-to-one messages delivered at once to the receiver's connected client, or held
// while the receiver is offline and handed over as one batch when it next connects; log-off
// with unbinding of the device token, which the service can refuse or leave unanswered.
// Does not: groups, command messages, attachment upload, contacts, any real network.
//
// The service outlives each run of the application, as the real one outlives the app: there
// is one per program, and a later run can resume a session of an earlier one. Callable from
// any thread; it calls its clients without holding its lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace clients {

struct ImSize {
  double width = 0;
  double height = 0;
};

struct ImMessageBody {
  enum Type : int { kText = 1, kImage = 2, kLocation = 3, kVoice = 4, kVideo = 5, kFile = 6 };
  int type = kText;
  std::string text;
  std::string remotePath;
  ImSize size;
  std::string thumbnailRemotePath;
  ImSize thumbnailSize;
};

struct ImMessage {
  std::string sender;
  std::string receiver;
  std::int64_t timestamp = 0;  // milliseconds since 1970
  std::vector<ImMessageBody> bodies;
};

// A log-in that the service accepted.
struct ImSession {
  std::string userName;
  std::string token;
};

// What the service hands to a connected client; called on the thread that caused it.
class ImServiceClient {
 public:
  virtual ~ImServiceClient() = default;
  virtual void serviceDeliversMessage(const ImMessage& message) = 0;
  // Messages that arrived while the client's user was offline, oldest first.
  virtual void serviceDeliversOfflineBatch(const std::vector<ImMessage>& messages) = 0;
};

inline constexpr const char* kImErrorDomain = "ImService";
enum ImErrorCode : int {
  kImErrorNoNetwork = 1,
  kImErrorBadCredentials = 2,
  kImErrorOtherUserLoggedIn = 3,
  kImErrorNotLoggedIn = 4,
  kImErrorNoSuchReceiver = 5,
  kImErrorUnbindRefused = 6,
  kImErrorTimedOut = 7,
  kImErrorNotRegistered = 8,
  kImErrorEmptyMessage = 9,
};

class ImService {
 public:
  static ImService& shared();
  // Forgets every account, session and held message and restores the default settings.
  void reset();

  // Set-up by tests and the host.
  void addAccount(const std::string& userName, const std::string& password);
  bool hasAccount(const std::string& userName) const;
  // Taking the connection down leaves sessions in place; messages are held until it is up
  // again, when each connected client receives its held batch.
  void setConnectionUp(bool up);
  bool connectionUp() const;
  void setLoginDelay(std::chrono::milliseconds delay);
  std::chrono::milliseconds loginDelay() const;
  void setRefusesUnbind(bool refuses);
  // When off, the service never answers a log-off and nothing changes on its side.
  void setAnswersLogOff(bool answers);

  // The outside world: someone sends `message` to its receiver. False when the receiver has
  // no account.
  bool sendToUser(const ImMessage& message);
  // Messages that arrived for their receivers while those were offline; a receiver that is
  // connected gets them at once as one batch. False when a receiver has no account.
  bool holdOfflineMessages(const std::vector<ImMessage>& messages);
  // How many messages are waiting for the user.
  std::size_t heldMessages(const std::string& userName) const;

  // The client library's side.
  struct LoginAnswer {
    std::optional<ImSession> session;
    std::optional<platform::Error> error;
    std::vector<ImMessage> offlineBatch;
  };
  LoginAnswer login(const std::string& userName, const std::string& password,
                    std::weak_ptr<ImServiceClient> client);
  // A log-in with the token of a session that an earlier log-in opened.
  LoginAnswer resumeSession(const ImSession& session, std::weak_ptr<ImServiceClient> client);
  struct LogOffAnswer {
    bool answered = true;
    std::optional<platform::Error> error;
  };
  LogOffAnswer logOff(const ImSession& session, bool unbindDeviceToken);
  // Sends as the session's user; fills in the sender and the time on `message`.
  std::optional<platform::Error> send(const ImSession& session, ImMessage& message);
  // Whether the account's device token is bound (set by a log-in, cleared by unbinding).
  bool deviceTokenBound(const std::string& userName) const;

 private:
  struct Account {
    std::string password;
    std::string token;  // empty: no session
    std::weak_ptr<ImServiceClient> client;
    bool deviceTokenBound = false;
    std::vector<ImMessage> held;
  };
  LoginAnswer open(Account& account, const std::string& userName,
                   std::weak_ptr<ImServiceClient> client);
  std::shared_ptr<ImServiceClient> reachableClient(const Account& account) const;
  // Delivers or holds; returns the client to call, if any (the lock is held by the caller).
  std::shared_ptr<ImServiceClient> route(const ImMessage& message);

  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  bool connectionUp_ = true;
  std::chrono::milliseconds loginDelay_{0};
  bool refusesUnbind_ = false;
  bool answersLogOff_ = true;
};

}  // namespace clients
