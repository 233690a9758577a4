// Stand-in of the instant-messaging client library.
//
// Does: registration with an application key and a push certificate name (an empty key is
// refused), background reception, the launch options hand-over, and the list of message
// receivers, which takes the same receiver twice if it is added twice. Each message received
// is delivered to every entry of the list on the main run loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"

namespace platform {
class Application;
}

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

// Receives messages from the library; every operation has a neutral default.
class ImMessageReceiver {
 public:
  virtual ~ImMessageReceiver() = default;
  virtual void didReceiveImMessage(const ImMessage&) {}
  virtual void didReceiveOfflineImMessages(const std::vector<ImMessage>&) {}
};

class ImLibrary {
 public:
  static ImLibrary& shared();

  std::optional<platform::Error> registerImApp(const std::string& appKey,
                                               const std::string& pushCertificateName);
  void enableBackgroundReceive();
  void forwardLaunchOptions(platform::Application& application, const platform::Json& options);
  // No callback queue: callbacks run on the main run loop.
  void addMessageDelegate(std::weak_ptr<ImMessageReceiver> receiver);
  // Removes every entry of the receiver.
  void removeMessageDelegate(const ImMessageReceiver* receiver);
  int receiverEntries(const ImMessageReceiver* receiver) const;

  // A message arrives from the service: delivered to every receiver entry on the main run loop.
  void deliverIncomingMessage(const ImMessage& message);

  const std::string& appKey() const { return appKey_; }
  bool backgroundReceiveEnabled() const { return backgroundReceive_; }

 private:
  std::string appKey_;
  std::string pushCertificateName_;
  bool backgroundReceive_ = false;
  std::vector<std::weak_ptr<ImMessageReceiver>> receivers_;
};

}  // namespace clients
