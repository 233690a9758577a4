// Stand-in of the IM service.
#include "clients/im_service.h"

#include <algorithm>

#include <utility>

#include "platform/uuid.h"

namespace clients {
namespace {

platform::Error imError(int code, std::string text) {
  return platform::Error{kImErrorDomain, code, std::move(text)};
}

// Wall-clock milliseconds since the epoch, used as a sent message's timestamp.
std::int64_t nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ImService& ImService::shared() {
  // A function-local static: one service for the process, built on first use and shared by every
  // caller of shared().
  static ImService service;
  return service;
}

// Returns the settings to their defaults and drops every account, along with its held messages and
// session.
void ImService::reset() {
  std::lock_guard lock(mutex_);
  accounts_.clear();
  connectionUp_ = true;
  loginDelay_ = std::chrono::milliseconds(0);
  refusesUnbind_ = false;
  answersLogOff_ = true;
}

void ImService::addAccount(const std::string& userName, const std::string& password) {
  std::lock_guard lock(mutex_);
  // Creates the account if it is missing; otherwise only its password changes, and any session and
  // held messages are kept.
  accounts_[userName].password = password;
}

bool ImService::hasAccount(const std::string& userName) const {
  std::lock_guard lock(mutex_);
  return accounts_.contains(userName);
}

void ImService::setConnectionUp(bool up) {
  std::vector<std::pair<std::shared_ptr<ImServiceClient>, std::vector<ImMessage>>> batches;
  {
    std::lock_guard lock(mutex_);
    // Only a down-to-up change flushes held messages; setting up while already up, or going down,
    // does nothing more.
    bool wasUp = std::exchange(connectionUp_, up);
    if (!up || wasUp) return;
    for (auto& [name, account] : accounts_) {
      auto client = reachableClient(account);
      if (!client || account.held.empty()) continue;
      // held is emptied under the lock and delivered after it, so the clients' callbacks run
      // without mutex_ held.
      batches.emplace_back(std::move(client), std::exchange(account.held, {}));
    }
  }
  for (auto& [client, batch] : batches) client->serviceDeliversOfflineBatch(batch);
}

bool ImService::connectionUp() const {
  std::lock_guard lock(mutex_);
  return connectionUp_;
}

void ImService::setLoginDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  // Bounded so that waiting for it can never overflow the clock.
  loginDelay_ = std::clamp(delay, std::chrono::milliseconds(0),
                           std::chrono::milliseconds(std::chrono::hours(24)));
}

std::chrono::milliseconds ImService::loginDelay() const {
  std::lock_guard lock(mutex_);
  return loginDelay_;
}

void ImService::setRefusesUnbind(bool refuses) {
  std::lock_guard lock(mutex_);
  refusesUnbind_ = refuses;
}

void ImService::setAnswersLogOff(bool answers) {
  std::lock_guard lock(mutex_);
  answersLogOff_ = answers;
}

// Callers must hold mutex_; a client is returned only while the network is up and the account has
// a live token.
std::shared_ptr<ImServiceClient> ImService::reachableClient(const Account& account) const {
  // Locked once: a client that goes meanwhile counts as offline, and its messages wait.
  if (!connectionUp_ || account.token.empty()) return nullptr;
  return account.client.lock();
}

std::shared_ptr<ImServiceClient> ImService::route(const ImMessage& message) {
  // at() relies on the caller having checked that the receiver exists; with no reachable client,
  // the message is queued in held.
  auto& account = accounts_.at(message.receiver);
  auto client = reachableClient(account);
  if (!client) account.held.push_back(message);
  return client;
}

bool ImService::sendToUser(const ImMessage& message) {
  std::shared_ptr<ImServiceClient> client;
  {
    std::lock_guard lock(mutex_);
    // An unknown receiver is reported with nothing held or delivered.
    if (!accounts_.contains(message.receiver)) return false;
    client = route(message);
  }
  if (client) client->serviceDeliversMessage(message);
  return true;
}

bool ImService::holdOfflineMessages(const std::vector<ImMessage>& messages) {
  std::vector<std::pair<std::shared_ptr<ImServiceClient>, std::vector<ImMessage>>> batches;
  {
    std::lock_guard lock(mutex_);
    for (const auto& message : messages) {
      // All receivers are checked before any message is held, so one unknown name rejects the
      // whole list with nothing stored.
      if (!accounts_.contains(message.receiver)) return false;
    }
    for (const auto& message : messages) accounts_.at(message.receiver).held.push_back(message);
    // Every account with a reachable client is flushed, not only the ones just added to.
    for (auto& [name, account] : accounts_) {
      auto client = reachableClient(account);
      if (!client || account.held.empty()) continue;
      batches.emplace_back(std::move(client), std::exchange(account.held, {}));
    }
  }
  for (auto& [client, batch] : batches) client->serviceDeliversOfflineBatch(batch);
  return true;
}

std::size_t ImService::heldMessages(const std::string& userName) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userName);
  return it == accounts_.end() ? 0 : it->second.held.size();
}

ImService::LoginAnswer ImService::open(Account& account, const std::string& userName,
                                       std::weak_ptr<ImServiceClient> client) {
  // One client serves one account at a time.
  auto caller = client.lock();
  for (const auto& [name, other] : accounts_) {
    if (caller && name != userName && !other.token.empty() && other.client.lock() == caller) {
      return {std::nullopt, imError(kImErrorOtherUserLoggedIn, "Another account is logged in"), {}};
    }
  }
  // A new log-in ends the account's earlier session, wherever it was.
  account.token = platform::uuidString();
  account.client = std::move(client);
  account.deviceTokenBound = true;
  return {ImSession{userName, account.token}, std::nullopt, std::exchange(account.held, {})};
}

ImService::LoginAnswer ImService::login(const std::string& userName, const std::string& password,
                                        std::weak_ptr<ImServiceClient> client) {
  std::lock_guard lock(mutex_);
  if (!connectionUp_) return {std::nullopt, imError(kImErrorNoNetwork, "No network"), {}};
  auto it = accounts_.find(userName);
  // An unknown name and a wrong password give the same error.
  if (it == accounts_.end() || it->second.password != password) {
    return {std::nullopt, imError(kImErrorBadCredentials, "Wrong user name or password"), {}};
  }
  return open(it->second, userName, std::move(client));
}

ImService::LoginAnswer ImService::resumeSession(const ImSession& session,
                                                std::weak_ptr<ImServiceClient> client) {
  std::lock_guard lock(mutex_);
  if (!connectionUp_) return {std::nullopt, imError(kImErrorNoNetwork, "No network"), {}};
  auto it = accounts_.find(session.userName);
  // An empty token never resumes, even against an account whose token was cleared by log-off.
  if (it == accounts_.end() || session.token.empty() || it->second.token != session.token) {
    return {std::nullopt, imError(kImErrorBadCredentials, "The session has ended"), {}};
  }
  return open(it->second, session.userName, std::move(client));
}

ImService::LogOffAnswer ImService::logOff(const ImSession& session, bool unbindDeviceToken) {
  std::lock_guard lock(mutex_);
  // Every refusal counts as answered; only answersLogOff_ set to false gives an unanswered reply,
  // and that is checked after the other refusals.
  if (!connectionUp_) return {true, imError(kImErrorNoNetwork, "No network")};
  auto it = accounts_.find(session.userName);
  if (it == accounts_.end() || it->second.token != session.token) {
    return {true, imError(kImErrorNotLoggedIn, "The session has ended")};
  }
  if (unbindDeviceToken && refusesUnbind_) {
    return {true, imError(kImErrorUnbindRefused, "Unbinding the device token was refused")};
  }
  // An unanswered log-off changes nothing, so the session stays live on the service.
  if (!answersLogOff_) return {false, std::nullopt};
  auto& account = it->second;
  // Clearing the token makes the account offline for routing, so later messages to it are held.
  account.token.clear();
  account.client.reset();
  // Without unbinding, the device token stays bound.
  if (unbindDeviceToken) account.deviceTokenBound = false;
  return {true, std::nullopt};
}

std::optional<platform::Error> ImService::send(const ImSession& session, ImMessage& message) {
  std::shared_ptr<ImServiceClient> client;
  {
    std::lock_guard lock(mutex_);
    if (!connectionUp_) return imError(kImErrorNoNetwork, "No network");
    auto it = accounts_.find(session.userName);
    if (it == accounts_.end() || session.token.empty() || it->second.token != session.token) {
      return imError(kImErrorNotLoggedIn, "Not logged in");
    }
    if (!accounts_.contains(message.receiver)) {
      return imError(kImErrorNoSuchReceiver, "No such receiver");
    }
    // sender and timestamp are written into the caller's message only after every check passes.
    message.sender = session.userName;
    message.timestamp = nowMilliseconds();
    client = route(message);
  }
  // Delivery happens outside the lock; send succeeds whether the message was delivered or held.
  if (client) client->serviceDeliversMessage(message);
  return std::nullopt;
}

bool ImService::deviceTokenBound(const std::string& userName) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userName);
  // An unknown user counts as not bound.
  return it != accounts_.end() && it->second.deviceTokenBound;
}

}  // namespace clients
