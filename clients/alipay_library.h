// Stand-in of the Alipay client library.
//
// Does: takes an order string with a return scheme and a result callback, and calls that
// callback exactly once, on the main thread: at once, inside payOrderString, when it refuses
// the order string (empty, or without sign="..." and sign_type="RSA"; result status "4000"), or
// later, when the payment ends in its own screens (finishPayment) or when the Alipay
// application's return URL reaches processReturnUrl. One payment waits at a time; a new one
// replaces it. When the Alipay application can be opened ("alipay" scheme) the payment is handed
// to it by URL; otherwise the library's own screens take it.
// Return URL (our wire form): "<return
// scheme>://safepay/?resultStatus=<code>&memo=<text>&result=<text>", values percent-encoded; every
// query entry becomes an entry of the result map. Does not: check signatures, move money or talk to
// any network.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/json.h"

namespace clients {

// A payment result: a map of texts; "resultStatus" holds the code ("9000" paid, "6001" the user
// cancelled, "4000" failed, ...).
using AlipayResultCallback = std::function<void(const platform::Json& result)>;

class AlipayLibrary {
 public:
  static AlipayLibrary& shared();

  void payOrderString(const std::string& orderString, const std::string& scheme,
                      AlipayResultCallback callback);
  // A return URL: for host "safepay" the waiting payment's callback (once; the payment is then
  // forgotten), or the fallback when none is waiting; other URLs are ignored.
  void processReturnUrl(const std::string& url, const AlipayResultCallback& fallback);

  // The user's side: the payment ends in the library's own screens with this result status.
  bool finishPayment(const std::string& resultStatus);

  bool paymentWaiting() const { return pending_.has_value(); }
  const std::optional<std::string>& lastOrderString() const { return lastOrder_; }
  const std::optional<std::string>& lastScheme() const { return lastScheme_; }
  int payCount() const { return payCount_; }

 private:
  struct Payment {
    std::string scheme;
    AlipayResultCallback callback;
    bool inAlipayApp = false;
  };
  void complete(const platform::Json& result);

  std::optional<Payment> pending_;
  std::optional<std::string> lastOrder_;
  std::optional<std::string> lastScheme_;
  int payCount_ = 0;
};

}  // namespace clients
