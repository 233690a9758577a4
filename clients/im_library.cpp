#include "clients/im_library.h"

#include <algorithm>

#include "platform/process.h"
#include "platform/trace.h"

namespace clients {

ImLibrary& ImLibrary::shared() { return platform::Process::current().shared<ImLibrary>(); }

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
}

void ImLibrary::addMessageDelegate(std::weak_ptr<ImMessageReceiver> receiver) {
  receivers_.push_back(std::move(receiver));
  platform::trace("im", "addMessageDelegate");
}

void ImLibrary::removeMessageDelegate(const ImMessageReceiver* receiver) {
  std::erase_if(receivers_, [receiver](const auto& entry) {
    auto locked = entry.lock();
    return !locked || locked.get() == receiver;
  });
  platform::trace("im", "removeMessageDelegate");
}

int ImLibrary::receiverEntries(const ImMessageReceiver* receiver) const {
  return static_cast<int>(std::count_if(receivers_.begin(), receivers_.end(), [&](const auto& e) {
    return e.lock().get() == receiver;
  }));
}

void ImLibrary::deliverIncomingMessage(const ImMessage& message) {
  for (const auto& entry : receivers_) {
    platform::runOnMainThread([entry, message] {
      if (auto receiver = entry.lock()) receiver->didReceiveImMessage(message);
    });
  }
}

}  // namespace clients
