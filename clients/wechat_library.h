// Stand-in of the WeChat client library.
//
// Does: keeps the application id registered last in this run; takes a pay request and hands
// it to the WeChat application by URL; turns the URLs by which WeChat returns into responses
// delivered, synchronously, to the receiver given with the URL.
// Pay request URL (our wire form): "weixin://app/<registered id>/pay/?partnerid=<v>&prepayid=<v>
// &noncestr=<v>&timestamp=<v>&package=<v>&sign=<v>", values percent-encoded.
// Return URLs (recognised only once an id was registered in this run, under that id as scheme):
// "<id>://pay/?ret=<code>&notifyStr=<text>" is a payment response (the code a signed 32-bit
// decimal, the text taken as written); any other URL of that scheme is a response of another
// kind (for example the end of a share sent to WeChat).
// Does not: move money, check signs, keep requests across runs or talk to any network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace clients {

// The client pay request that opens WeChat's payment screen.
struct WeChatPayRequest {
  std::string openId;
  std::string partnerId;
  std::string prepayId;
  std::string nonce;
  std::uint32_t timestamp = 0;
  std::string package;
  std::string sign;
};

struct WeChatResponse {
  enum class Kind { payment, other };
  Kind kind = Kind::other;
  // Payment responses: 0 paid, anything else not (WeChat's own codes).
  std::int32_t errorCode = 0;
  std::optional<std::string> errorText;
  // The URL the response came from.
  std::string url;
};

// Hears WeChat's responses.
class WeChatResponseReceiver {
 public:
  virtual ~WeChatResponseReceiver() = default;
  virtual void onWeChatResponse(const WeChatResponse& response) = 0;
};

class WeChatLibrary {
 public:
  static WeChatLibrary& shared();

  // Registers the application id (with a description); answers true.
  bool registerAppId(const std::string& appId, const std::string& description);
  // The id registered last in this run, if any.
  const std::optional<std::string>& registeredAppId() const { return appId_; }

  // True when the request went to the WeChat application; false when it was refused (no id
  // registered, an empty package, partner id, prepay id, sign or nonce) or WeChat cannot be
  // opened.
  bool sendPayRequest(const WeChatPayRequest& request);
  // A URL that reopened the application: true when it was WeChat's return, whose response
  // then reached `receiver` (if any) before this answers.
  bool handleReturnUrl(const std::string& url, WeChatResponseReceiver* receiver);

  // What the library was asked last, for tests and the host.
  const std::optional<WeChatPayRequest>& lastPayRequest() const { return lastRequest_; }
  int payRequestCount() const { return payRequests_; }

 private:
  std::optional<std::string> appId_;
  std::optional<WeChatPayRequest> lastRequest_;
  int payRequests_ = 0;
};

}  // namespace clients
