// Stand-in of the instant-messaging client library.
//
// Does: registration with an application key and a push certificate name (an empty key is
// refused), background reception, the list of message receivers (which takes the same
// receiver twice if it is added twice), log-in on the library's own background thread with
// the completion on the main run loop, the automatic log-in flag stored across runs (with
// the launch options hand-over logging in again with the saved account while it is on),
// synchronous log-off and text send, and delivery of what the service hands over: each
// message received while connected to every receiver's didReceiveImMessage, each batch held
// while offline to didReceiveOfflineImMessages, both on the main run loop.
// Does not: groups, contacts, conversations kept on disk, attachments, reconnecting by
// itself after a failed automatic log-in.
//
// Everything but the log-in work runs on the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/im_service.h"
#include "platform/error.h"
#include "platform/json.h"
#include "platform/run_loop.h"

namespace platform {
class Application;
}

namespace clients {

// Receives messages from the library; every operation has a neutral default.
class ImMessageReceiver {
 public:
  virtual ~ImMessageReceiver() = default;
  virtual void didReceiveImMessage(const ImMessage&) {}
  virtual void didReceiveOfflineImMessages(const std::vector<ImMessage>&) {}
};

// The log-in information of an account.
struct ImLoginInfo {
  std::string userName;
};

using ImLoginCompletion = std::function<void(const std::optional<ImLoginInfo>& info,
                                             const std::optional<platform::Error>& error)>;
// Where a completion runs: it is handed the work to run. Empty means the main run loop.
using ImCallbackQueue = std::function<void(std::function<void()>)>;

struct ImLogOffResult {
  std::optional<ImLoginInfo> info;
  std::optional<platform::Error> error;
};

struct ImSendResult {
  ImMessage message;  // as sent
  std::optional<platform::Error> error;
};

class ImLibrary {
 public:
  static ImLibrary& shared();
  ImLibrary();
  ImLibrary(const ImLibrary&) = delete;
  ImLibrary& operator=(const ImLibrary&) = delete;
  // Stops a log-in under way (its completion does not run) and joins the log-in thread.
  ~ImLibrary();

  std::optional<platform::Error> registerImApp(const std::string& appKey,
                                               const std::string& pushCertificateName);
  void enableBackgroundReceive();
  // With automatic log-in on, starts logging in again with the saved account.
  void forwardLaunchOptions(platform::Application& application, const platform::Json& options);
  // No callback queue: callbacks run on the main run loop.
  void addMessageDelegate(std::weak_ptr<ImMessageReceiver> receiver);
  // Removes every entry of the receiver.
  void removeMessageDelegate(const ImMessageReceiver* receiver);
  int receiverEntries(const ImMessageReceiver* receiver) const;

  // The automatic log-in flag, stored across runs.
  bool autoLoginFlag() const { return autoLogin_; }
  void setAutoLoginFlag(bool on);

  // Returns at once; the log-in runs on the library's thread. The completion runs exactly
  // once, through `queue` or on the main run loop, with the information or an error.
  void loginAsync(const std::string& userName, const std::string& password,
                  ImLoginCompletion completion, ImCallbackQueue queue = {});
  // Synchronous. Information and no error when the log-off completed (automatic log-in is
  // then off); none with an error when it did not take place; information with an error when
  // the service did not answer within the time limit.
  ImLogOffResult logOffAccount(bool unbindDeviceToken);
  // Synchronous one-to-one send of `message` (its receiver and text body) as the logged-in
  // user; an error when not logged in, the connection is down or nothing can be sent.
  ImSendResult sendTextMessage(const ImMessage& message);

  // The logged-in account, if any.
  std::optional<ImLoginInfo> loggedInAccount() const;
  // How long a log-off waits for the service.
  void setLogOffTimeLimit(std::chrono::milliseconds limit) { logOffTimeLimit_ = limit; }

  // What the service hands over, delivered to every receiver entry on the main run loop.
  void deliverIncomingMessage(const ImMessage& message);
  void deliverOfflineMessages(const std::vector<ImMessage>& messages);

  const std::string& appKey() const { return appKey_; }
  const std::string& pushCertificateName() const { return pushCertificateName_; }
  bool backgroundReceiveEnabled() const { return backgroundReceive_; }

 private:
  class ServiceClient;
  struct LoginJob {
    std::optional<ImSession> resume;  // set: an automatic log-in with the saved session
    std::string userName;
    std::string password;
    ImLoginCompletion completion;
    ImCallbackQueue queue;
    platform::RunLoop::Activity activity;
  };

  void startLogin(LoginJob job);
  void workLogins();
  // On the main thread: takes the service's answer, then runs the completion.
  void finishLogin(LoginJob& job, ImService::LoginAnswer answer);
  void loadAccount();
  void saveAccount() const;

  platform::RunLoop& loop_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::shared_ptr<ServiceClient> serviceClient_;
  std::string appKey_;
  std::string pushCertificateName_;
  bool backgroundReceive_ = false;
  std::vector<std::weak_ptr<ImMessageReceiver>> receivers_;

  bool autoLogin_ = false;
  std::optional<ImSession> savedSession_;  // the last successful log-in, kept across runs
  std::optional<ImSession> session_;       // logged in now
  std::chrono::milliseconds logOffTimeLimit_{3000};

  std::mutex jobsMutex_;
  std::condition_variable jobsWake_;
  std::deque<LoginJob> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace clients
