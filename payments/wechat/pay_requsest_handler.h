// A self-contained client of WeChat Pay's unified order for applications: signs a parameter
// set, posts it as an XML package, checks the signed answer and turns the prepay id into the
// signed parameters with which the WeChat client is asked to pay. Failures show as a missing
// result, the last error code and the diagnostics text; the API key never enters the latter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "payments/wechat/parameter_set.h"

namespace wechat {

// Where the handler talks to and what its test order names; these belong to the deployment.
struct PayRequestDeployment {
  std::string merchantApiHost;  // host[:port] of the unified-order endpoint, spoken over https
  std::string notifyHost;       // host[:port] of the sample notification URL, spoken over http
  std::string spbillCreateIp;   // the dotted-decimal address that the test order names
};

class payRequsestHandler {
 public:
  explicit payRequsestHandler(PayRequestDeployment deployment);

  // Sets the endpoint, empties the diagnostics and holds the two ids; always true.
  bool init(const std::string& app_id, const std::string& mch_id);
  // Holds a copy of the merchant's API key, which every signed text ends with.
  void setKey(const std::string& key);
  // MD5 over the sorted non-empty entries other than "sign" and "key", then "key=" and the
  // API key: 32 upper-case hex digits.
  std::string createMd5Sign(const ParameterSet& dict);
  // "<xml>\n", one "<k>v</k>\n" per entry in the set's order, "<sign>S</sign>\n</xml>".
  std::string genPackage(const ParameterSet& packageParams);
  // Places the order; the prepay id of a checked, successful answer, none otherwise.
  std::optional<std::string> sendPrepay(const ParameterSet& prePayParams);
  // Runs the whole exchange for a fixed test order; the signed client pay set, or none.
  std::optional<ParameterSet> sendPay();
  // The diagnostics gathered since the last call (or init), which empties them.
  std::string getDebugifo();
  std::int64_t getLasterrCode() const { return last_errcode; }

 private:
  PayRequestDeployment deployment;
  std::string payUrl;
  std::int64_t last_errcode = 0;
  std::string debugInfo;
  std::string appid;
  std::string mchid;
  std::string spkey;
};

}  // namespace wechat
