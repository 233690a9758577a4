// Stand-in of the instant-messaging client library.
#include "clients/im_library.h"

#include <algorithm>
#include <utility>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/trace.h"

namespace clients {
namespace {

platform::Error imError(int code, std::string text) {
  return platform::Error{kImErrorDomain, code, std::move(text)};
}

// The password is never stored. A successful log-in keeps the service's session token here
// instead; the service accepts it for that account only until the account's next log-in or
// a completed log-off ends the session. The file is readable by its owner only.
std::filesystem::path accountFile() {
  // Read by loadAccount at construction and rewritten by saveAccount.
  return platform::libraryFolder() / "ImLibrary" / "account.json";
}

}  // namespace

// The library's end of the connection: hands what the service delivers to the main run loop.
class ImLibrary::ServiceClient : public ImServiceClient {
 public:
  // alive is a weak handle on the library's alive_ token, and posted work checks it so nothing
  // touches a destroyed library.
  ServiceClient(ImLibrary& library, platform::RunLoop& loop, std::weak_ptr<int> alive)
      : library_(library), loop_(loop), alive_(std::move(alive)) {}

  void serviceDeliversMessage(const ImMessage& message) override {
    // The lock pairs with detach: once detach has returned, no further work is posted, even from
    // the service's thread.
    std::lock_guard lock(mutex_);
    if (!attached_) return;
    loop_.post([this, alive = alive_, message] {
      if (!alive.expired()) library_.deliverIncomingMessage(message);
    });
  }
  void serviceDeliversOfflineBatch(const std::vector<ImMessage>& messages) override {
    std::lock_guard lock(mutex_);
    if (!attached_) return;
    loop_.post([this, alive = alive_, messages] {
      if (!alive.expired()) library_.deliverOfflineMessages(messages);
    });
  }
  // The service may still hold this client on another thread when the library goes; from
  // then on it posts nothing to a run loop that may be gone.
  void detach() {
    std::lock_guard lock(mutex_);
    attached_ = false;
  }

 private:
  std::mutex mutex_;
  bool attached_ = true;
  ImLibrary& library_;
  platform::RunLoop& loop_;
  std::weak_ptr<int> alive_;
};

ImLibrary& ImLibrary::shared() {
  return platform::Process::current().shared<ImLibrary>();
}

// loop_ is set before serviceClient_ is built from it, since members initialise in declaration
// order; alive_ exists by then too.
ImLibrary::ImLibrary()
    : loop_(platform::mainRunLoop()),
      serviceClient_(std::make_shared<ServiceClient>(*this, loop_, alive_)) {
  // Reading the stored account here lets forwardLaunchOptions resume the saved session later.
  loadAccount();
}

ImLibrary::~ImLibrary() {
  // Order matters: first stop the service posting, then wake and join the worker, and only then
  // expire alive_ so tasks still queued on the run loop skip the library.
  serviceClient_->detach();
  {
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
  }
  jobsWake_.notify_all();
  if (worker_.joinable()) worker_.join();
  alive_.reset();
}

std::optional<platform::Error> ImLibrary::registerImApp(const std::string& appKey,
                                                        const std::string& pushCertificateName) {
  platform::trace("im", "registerImApp certificate " + pushCertificateName);
  if (appKey.empty()) return platform::Error{"ImLibrary", 1, "The application key is empty"};
  appKey_ = appKey;
  pushCertificateName_ = pushCertificateName;
  return std::nullopt;
}

void ImLibrary::enableBackgroundReceive() {
  backgroundReceive_ = true;
  platform::trace("im", "enableBackgroundReceive");
}

void ImLibrary::forwardLaunchOptions(platform::Application&, const platform::Json&) {
  platform::trace("im", "forwardLaunchOptions");
  // Nothing happens unless the flag is on and a session was loaded or saved; the resumed job has
  // no completion, so its outcome shows only in session_, the stored account and offline batches.
  if (!autoLogin_ || !savedSession_) return;
  platform::trace("im", "automatic log-in as " + savedSession_->userName);
  LoginJob job;
  job.resume = savedSession_;
  job.userName = savedSession_->userName;
  startLogin(std::move(job));
}

void ImLibrary::addMessageDelegate(std::weak_ptr<ImMessageReceiver> receiver) {
  receivers_.push_back(std::move(receiver));
  platform::trace("im", "addMessageDelegate");
}

void ImLibrary::removeMessageDelegate(const ImMessageReceiver* receiver) {
  // The same pass also drops entries whose receiver is gone, since lock yields null for them.
  std::erase_if(receivers_, [receiver](const auto& entry) {
    auto locked = entry.lock();
    return !locked || locked.get() == receiver;
  });
  platform::trace("im", "removeMessageDelegate");
}

int ImLibrary::receiverEntries(const ImMessageReceiver* receiver) const {
  return static_cast<int>(std::count_if(receivers_.begin(), receivers_.end(),
                                        [&](const auto& e) { return e.lock().get() == receiver; }));
}

void ImLibrary::setAutoLoginFlag(bool on) {
  platform::trace("im", std::string("setAutoLoginFlag ") + (on ? "on" : "off"));
  autoLogin_ = on;
  saveAccount();
}

void ImLibrary::loginAsync(const std::string& userName, const std::string& password,
                           ImLoginCompletion completion, ImCallbackQueue queue) {
  platform::trace("im", "loginAsync " + userName);
  LoginJob job;
  job.userName = userName;
  job.password = password;
  job.completion = std::move(completion);
  job.queue = std::move(queue);
  // Without a registered key the service is never asked; the refusal still goes through
  // finishLogin and the job's queue.
  if (appKey_.empty()) {
    // Still answered later, never inside this call.
    auto refused = std::make_shared<LoginJob>(std::move(job));
    loop_.post([this, alive = std::weak_ptr<int>(alive_), refused] {
      if (alive.expired()) return;
      finishLogin(
          *refused,
          {std::nullopt, imError(kImErrorNotRegistered, "The application is not registered"), {}});
    });
    return;
  }
  startLogin(std::move(job));
}

void ImLibrary::startLogin(LoginJob job) {
  // The activity begun here on the caller's thread is ended by the worker after its answer is
  // posted, so it spans the whole log-in.
  job.activity = loop_.beginActivity();
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
    // The worker thread is made on the first log-in and then kept; later jobs only queue behind
    // it.
    if (!worker_.joinable()) worker_ = std::thread([this] { workLogins(); });
  }
  jobsWake_.notify_all();
}

void ImLibrary::workLogins() {
  auto& service = ImService::shared();
  for (;;) {
    LoginJob job;
    {
      std::unique_lock lock(jobsMutex_);
      jobsWake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // A stop drops any jobs still queued, and their completions never run.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // The log-in takes the service's time; a library that goes stops waiting.
      if (jobsWake_.wait_for(lock, service.loginDelay(), [this] { return stopping_; })) return;
    }
    auto answer = job.resume ? service.resumeSession(*job.resume, serviceClient_)
                             : service.login(job.userName, job.password, serviceClient_);
    auto activity = std::move(job.activity);
    // The activity was moved out before the job, so it can end here on the worker right after the
    // answer is posted.
    auto finished = std::make_shared<LoginJob>(std::move(job));
    loop_.post([this, alive = std::weak_ptr<int>(alive_), finished, answer = std::move(answer)] {
      if (!alive.expired()) finishLogin(*finished, answer);
    });
    activity.end();
  }
}

void ImLibrary::finishLogin(LoginJob& job, ImService::LoginAnswer answer) {
  std::optional<ImLoginInfo> info;
  if (answer.session) {
    session_ = answer.session;
    savedSession_ = answer.session;
    saveAccount();
    info = ImLoginInfo{answer.session->userName};
    platform::trace("im", "logged in as " + info->userName);
  } else {
    platform::trace("im", "log-in as " + job.userName + " failed: " +
                              (answer.error ? answer.error->localizedDescription : ""));
  }
  if (job.completion) {
    auto completion = std::move(job.completion);
    // With a queue, the completion is handed over as a task; without one it runs right here, on
    // the main run loop, since finishLogin is only reached from posted tasks.
    if (job.queue) {
      job.queue([completion, info, error = answer.error] { completion(info, error); });
    } else {
      completion(info, answer.error);
    }
  }
  // Messages held while offline come back in the log-in answer and go out after the completion has
  // run or been queued.
  if (!answer.offlineBatch.empty()) deliverOfflineMessages(answer.offlineBatch);
}

ImLogOffResult ImLibrary::logOffAccount(bool unbindDeviceToken) {
  platform::trace("im", std::string("logOffAccount unbind ") + (unbindDeviceToken ? "yes" : "no"));
  if (!session_) return {std::nullopt, imError(kImErrorNotLoggedIn, "Not logged in")};
  ImLoginInfo info{session_->userName};
  auto answer = ImService::shared().logOff(*session_, unbindDeviceToken);
  // An unanswered log-off blocks the calling thread for the whole time limit and leaves the
  // session and saved account as they were.
  if (!answer.answered) {
    std::this_thread::sleep_for(logOffTimeLimit_);
    return {info, imError(kImErrorTimedOut, "The log-off did not complete in time")};
  }
  if (answer.error) return {std::nullopt, answer.error};
  // Only a completed log-off clears both sessions and the flag, and then stores that.
  session_.reset();
  savedSession_.reset();
  autoLogin_ = false;
  saveAccount();
  return {info, std::nullopt};
}

ImSendResult ImLibrary::sendTextMessage(const ImMessage& message) {
  platform::trace("im", "sendTextMessage to " + message.receiver);
  ImSendResult result{message, std::nullopt};
  // Empty means no body at all, or any text body with empty text; bodies of other types pass.
  bool empty = message.bodies.empty() ||
               std::any_of(message.bodies.begin(), message.bodies.end(), [](const auto& body) {
                 return body.type == ImMessageBody::kText && body.text.empty();
               });
  // Checks run in this order, so a message failing several of them reports only the first.
  if (!session_) {
    result.error = imError(kImErrorNotLoggedIn, "Not logged in");
  } else if (message.receiver.empty()) {
    result.error = imError(kImErrorNoSuchReceiver, "The message has no receiver");
  } else if (empty) {
    result.error = imError(kImErrorEmptyMessage, "The message has no text");
  } else {
    // The service fills in sender and timestamp on result.message, so the caller gets the message
    // as sent.
    result.error = ImService::shared().send(*session_, result.message);
  }
  return result;
}

std::optional<ImLoginInfo> ImLibrary::loggedInAccount() const {
  if (!session_) return std::nullopt;
  return ImLoginInfo{session_->userName};
}

void ImLibrary::deliverIncomingMessage(const ImMessage& message) {
  // One posted task per entry, so a receiver added twice gets the message twice; entries whose
  // receiver is gone are skipped when the task runs.
  for (const auto& entry : receivers_) {
    loop_.post([entry, message] {
      if (auto receiver = entry.lock()) receiver->didReceiveImMessage(message);
    });
  }
}

void ImLibrary::deliverOfflineMessages(const std::vector<ImMessage>& messages) {
  // A batch goes to its own delegate call, apart from live messages: say so, since a receiver
  // may well leave that call unanswered.
  if (!receivers_.empty()) {
    platform::trace("im", std::to_string(messages.size()) +
                              (messages.size() == 1 ? " message" : " messages") +
                              " held while offline handed to didReceiveOfflineImMessages");
  }
  for (const auto& entry : receivers_) {
    loop_.post([entry, messages] {
      if (auto receiver = entry.lock()) receiver->didReceiveOfflineImMessages(messages);
    });
  }
}

void ImLibrary::loadAccount() {
  auto text = platform::readFile(accountFile());
  // A missing file, text that is not a JSON object, or fields of the wrong type leave the defaults
  // in place.
  if (!text) return;
  auto json = platform::Json::parse(*text, nullptr, false);
  if (!json.is_object()) return;
  auto flag = json.find("autoLogin");
  autoLogin_ = flag != json.end() && flag->is_boolean() && flag->get<bool>();
  auto user = json.find("userName");
  auto token = json.find("sessionToken");
  if (user != json.end() && user->is_string() && token != json.end() && token->is_string()) {
    savedSession_ = ImSession{user->get<std::string>(), token->get<std::string>()};
  }
}

void ImLibrary::saveAccount() const {
  // Name and token are written only when a session is saved, so clearing savedSession_ removes
  // them from the file.
  platform::Json json = {{"autoLogin", autoLogin_}};
  if (savedSession_) {
    json["userName"] = savedSession_->userName;
    json["sessionToken"] = savedSession_->token;
  }
  if (!platform::writeFileAtomically(
          accountFile(), json.dump(-1, ' ', false, platform::Json::error_handler_t::replace),
          /*ownerOnly=*/true)) {
    platform::trace("im", "the account could not be saved");
  }
}

}  // namespace clients
