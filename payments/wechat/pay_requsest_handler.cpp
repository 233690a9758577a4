// The WeChat Pay request handler.
#include "payments/wechat/pay_requsest_handler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "payments/wechat/numeric_compare.h"
#include "payments/wechat/wx_util.h"
#include "payments/wechat/xml_helper.h"
#include "payments/wechat/xml_text.h"
#include "platform/utf8.h"

namespace wechat {
namespace {

// Stands for the API key wherever a signed text is shown.
constexpr const char* kKeyMask = "***";

// How a text enters the diagnostics: itself, or "(null)" when it is absent or not UTF-8.
std::string shown(const std::optional<std::string>& text) {
  // Absence (no HTTP answer) and bytes that are not valid UTF-8 print the same marker, so the
  // diagnostics never hold raw non-text bytes.
  if (!text || !platform::isValidUtf8(*text)) return "(null)";
  return *text;
}

// Prints the seconds as a signed decimal; 32 bytes are more than any 64-bit long needs (at most 20
// characters). The result serves as both the order number and the client timestamp.
std::string secondsText(std::time_t seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(seconds));
  return buffer;
}

}  // namespace

payRequsestHandler::payRequsestHandler(PayRequestDeployment deployment)
    : deployment(std::move(deployment)) {}

bool payRequsestHandler::init(const std::string& app_id, const std::string& mch_id) {
  payUrl = "https://" + deployment.merchantApiHost + "/pay/unifiedorder";
  debugInfo.clear();
  appid = app_id;
  mchid = mch_id;
  return true;
}

// Call this before any signing: every digest from createMd5Sign ends with the key held here.
void payRequsestHandler::setKey(const std::string& key) {
  spkey = key;
}

// Sorts pointers to the entries rather than copies of them. numericCompare puts "a9" before "a10".
// Example: {total_fee:"1", appid:"x", sign:"S", body:""} sorts to appid, body, sign, total_fee.
// body is dropped as empty and sign is dropped by name, which gives "appid=x&total_fee=1&key="
// followed by the key. Values enter raw, unescaped.
std::string payRequsestHandler::createMd5Sign(const ParameterSet& dict) {
  std::vector<const ParameterSet::value_type*> entries;
  for (const auto& entry : dict) entries.push_back(&entry);
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    return numericCompare(a->first, b->first) < 0;
  });
  std::string contentString;
  for (const auto* entry : entries) {
    const auto& [key, value] = *entry;
    // Leaving out "sign" lets the same routine verify a signed answer. Leaving out "key" keeps the
    // key from being signed twice.
    if (value.empty() || key == "sign" || key == "key") continue;
    contentString += key + "=" + value + "&";
  }
  // The digest uses the real key, while the diagnostics get the same text with kKeyMask in its
  // place.
  std::string sign = WXUtil::md5(contentString + "key=" + spkey);
  debugInfo += "MD5签名字符串：\n" + contentString + "key=" + kKeyMask + "\n\n";
  return sign;
}

// The signature covers the raw values, but the XML carries them escaped. The elements follow the
// set's insertion order, not the sorted signing order.
std::string payRequsestHandler::genPackage(const ParameterSet& packageParams) {
  std::string sign = createMd5Sign(packageParams);
  std::string reqPars = "<xml>\n";
  for (const auto& [key, value] : packageParams) {
    reqPars += "<" + key + ">" + escapeXmlText(value) + "</" + key + ">\n";
  }
  reqPars += "<sign>" + sign + "</sign>\n</xml>";
  return reqPars;
}

// An absent, empty or failed answer sets last_errcode 2, and a signature mismatch sets 1. A failed
// result_code, and success, leave last_errcode at its earlier value.
std::optional<std::string> payRequsestHandler::sendPrepay(const ParameterSet& prePayParams) {
  std::string send = genPackage(prePayParams);
  debugInfo += "API链接:" + payUrl + "\n";
  debugInfo += "发送的xml:" + send + "\n";

  std::optional<std::string> res = WXUtil::httpSend(payUrl, "POST", send);
  debugInfo += "服务器返回：\n" + shown(res) + "\n\n";

  XMLHelper xml;
  // No answer parses as an empty document. The empty mapping has no return_code, so the first
  // check fails.
  xml.startParse(res ? std::optional<std::string_view>(*res) : std::nullopt);
  ParameterSet& resParams = xml.getDict();

  // Absent fields read as none, so any comparison with "SUCCESS" fails on them.
  auto field = [&resParams](const char* name) -> std::optional<std::string> {
    auto it = resParams.find(name);
    if (it == resParams.end()) return std::nullopt;
    return it->second;
  };

  if (field("return_code") != "SUCCESS") {
    last_errcode = 2;
    debugInfo += "接口返回错误！！！\n";
    return std::nullopt;
  }
  // Re-signs the whole parsed answer. createMd5Sign skips its "sign" entry, so this digest can be
  // compared with the received one. It also adds the answer's signing text to the diagnostics.
  std::string sign = createMd5Sign(resParams);
  std::optional<std::string> received = field("sign");
  // The comparison is case-sensitive against the upper-case digest.
  if (received != sign) {
    last_errcode = 1;
    debugInfo += "gen_sign=" + sign + "\n   _sign=" + received.value_or("(null)") + "\n";
    debugInfo += "服务器返回签名验证错误！！！\n";
    return std::nullopt;
  }
  if (field("result_code") != "SUCCESS") return std::nullopt;
  debugInfo += "获取预支付交易标示成功！\n";
  return field("prepay_id");
}

// nonce_str is rand() after seeding with the current second, so it and out_trade_no depend only on
// that second. An int's decimal text fits in 16 bytes.
std::optional<ParameterSet> payRequsestHandler::sendPay() {
  std::time_t now = std::time(nullptr);
  std::srand(static_cast<unsigned>(now));
  char noncestr[16];
  std::snprintf(noncestr, sizeof noncestr, "%d", std::rand());

  ParameterSet packageParams;
  packageParams["appid"] = appid;
  packageParams["mch_id"] = mchid;
  packageParams["device_info"] = "APP-001";
  packageParams["nonce_str"] = noncestr;
  packageParams["trade_type"] = "APP";
  packageParams["body"] = "V3支付测试";
  packageParams["notify_url"] = "http://" + deployment.notifyHost + "/pub_v2/pay/notify.v2.php";
  packageParams["out_trade_no"] = secondsText(now);
  packageParams["spbill_create_ip"] = deployment.spbillCreateIp;
  packageParams["total_fee"] = "1";

  std::optional<std::string> prePayid = sendPrepay(packageParams);
  if (!prePayid) {
    debugInfo += "获取prepayid失败！\n";
    return std::nullopt;
  }

  // The time is read again after the network round trip. noncestr is the MD5 of that timestamp
  // text. For signing, the keys sort to appid, noncestr, package, partnerid, prepayid, timestamp.
  std::string timeStamp = secondsText(std::time(nullptr));
  ParameterSet signParams;
  signParams["appid"] = appid;
  signParams["noncestr"] = WXUtil::md5(timeStamp);
  signParams["package"] = "Sign=WXPay";
  signParams["partnerid"] = mchid;
  signParams["timestamp"] = timeStamp;
  signParams["prepayid"] = *prePayid;
  std::string sign = createMd5Sign(signParams);
  // Added only after signing; createMd5Sign would skip it in any case.
  signParams["sign"] = sign;
  debugInfo += "第二步签名成功，sign＝" + sign + "\n";
  return signParams;
}

// Clearing after the move turns the moved-from string's unspecified contents into a definite empty
// text.
std::string payRequsestHandler::getDebugifo() {
  std::string res = std::move(debugInfo);
  debugInfo.clear();
  return res;
}

}  // namespace wechat
