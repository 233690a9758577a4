// The unified-order endpoint's answers.
#include "sandbox/unified_order.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/xml_reader.h"

namespace sandbox {
namespace {

// Each byte becomes two upper-case hex digits, so 0x0A gives "0A" and the result is twice the
// input's length. The three-character buffer holds the two digits and the terminating NUL.
std::string hex(const unsigned char* bytes, size_t size) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    out += two;
  }
  return out;
}

// Returns empty when the digest fails. signFields then yields an empty sign, which never matches a
// request sign, because answerUnifiedOrder has already rejected an empty one.
std::string md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
  return hex(digest, size);
}

// Used for nonces and prepay ids: 8 bytes give 16 hex digits, and 14 give 28.
std::string randomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  return hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

// A missing field reads as empty, so a request without a sign fails the signature check.
std::string valueOf(const XmlFields& fields, std::string_view name) {
  return fieldOf(fields, name).value_or("");
}

SandboxAnswer xmlAnswer(int status, const XmlFields& fields) {
  return SandboxAnswer{status, "text/xml", writeCdataXml(fields)};
}

SandboxAnswer failAnswer(const std::string& message) {
  return xmlAnswer(200, {{"return_code", "FAIL"}, {"return_msg", message}});
}

}  // namespace

std::optional<std::string> fieldOf(const XmlFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Tracks element depth: the root is depth 1 and its children are depth 2. Each child starts a new
// field and collects text lying directly inside it, while text inside grandchildren and text
// between fields at depth 1 are dropped. Since a field is always pushed before its text arrives,
// fields.back() always exists when text is appended.
std::optional<XmlFields> readFlatXml(std::string_view document) {
  XmlFields fields;
  int depth = 0;
  platform::XmlHandlers handlers;
  handlers.elementStarted = [&](std::string_view name, const platform::XmlAttributes&) {
    ++depth;
    if (depth == 2) fields.emplace_back(std::string(name), std::string());
  };
  handlers.elementEnded = [&](std::string_view) { --depth; };
  handlers.charactersFound = [&](std::string_view text) {
    if (depth == 2) fields.back().second += text;
  };
  if (!platform::parseXml(document, handlers)) return std::nullopt;
  return fields;
}

// Example: fields b=2, a=1, c empty and sign=X with key K give the text "a=1&b=2&key=K", whose MD5
// is returned in upper-case hex. The stable sort keeps fields of the same name in their given
// order.
std::string signFields(const XmlFields& fields, const std::string& merchantKey) {
  XmlFields signedFields;
  for (const auto& field : fields) {
    if (field.first != "sign" && !field.second.empty()) signedFields.push_back(field);
  }
  std::stable_sort(signedFields.begin(), signedFields.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [key, value] : signedFields) text += key + "=" + value + "&";
  text += "key=" + merchantKey;
  return md5Hex(text);
}

std::string writeCdataXml(const XmlFields& fields) {
  std::string out = "<xml>\n";
  for (const auto& [key, value] : fields) {
    out += "<" + key + "><![CDATA[" + value + "]]></" + key + ">\n";
  }
  out += "</xml>";
  return out;
}

SandboxAnswer answerUnifiedOrder(std::string_view requestBody, const std::string& merchantKey,
                                 UnifiedOrderMode mode) {
  // These two modes answer without reading the body, so even a malformed or unsigned request gets
  // them.
  switch (mode) {
    case UnifiedOrderMode::notFound:
      return SandboxAnswer{404, "text/html", "<html><body>404 Not Found</body></html>"};
    case UnifiedOrderMode::serverError:
      return SandboxAnswer{500, "text/plain", "Internal Server Error"};
    default:
      break;
  }

  auto request = readFlatXml(requestBody);
  if (!request) return failAnswer("XML格式错误");
  std::string sign = valueOf(*request, "sign");
  // A missing or empty sign, or one that differs in any character (case included) from the
  // computed digest, gets a FAIL answer with status 200.
  if (sign.empty() || sign != signFields(*request, merchantKey)) return failAnswer("签名错误");

  std::string tradeType = valueOf(*request, "trade_type");
  // sign starts empty, so signFields skips it both by name and by value. Its slot keeps it right
  // after nonce_str in the written answer.
  XmlFields answer = {{"return_code", "SUCCESS"},
                      {"return_msg", "OK"},
                      {"appid", valueOf(*request, "appid")},
                      {"mch_id", valueOf(*request, "mch_id")},
                      {"nonce_str", randomHex(8)},
                      {"sign", ""}};
  std::string prepayId = "wx" + randomHex(14);
  // Modes named in neither switch, such as lowerCaseSign, twoPrepayIds, slow and silence, get the
  // normal result fields here.
  switch (mode) {
    case UnifiedOrderMode::noPrepayId:
      answer.push_back({"result_code", "FAIL"});
      answer.push_back({"err_code", "ORDERPAID"});
      answer.push_back({"err_code_des", "该订单已支付"});
      break;
    // The empty prepay_id is left out of the signature, since signFields skips empty values.
    case UnifiedOrderMode::emptyPrepayId:
      answer.push_back({"result_code", "SUCCESS"});
      answer.push_back({"prepay_id", ""});
      break;
    // answer[1] is return_msg. It is replaced before signing, so the sign covers these bytes.
    case UnifiedOrderMode::notUtf8:
      answer[1].second = "\xB3\xC9\xB9\xA6";  // "成功" in GBK
      answer.push_back({"result_code", "SUCCESS"});
      answer.push_back({"prepay_id", prepayId});
      break;
    case UnifiedOrderMode::multiLineMessage:
      answer[1].second = "OK\n  first line\n  second line\n";
      answer.push_back({"result_code", "SUCCESS"});
      answer.push_back({"prepay_id", prepayId});
      break;
    default:
      answer.push_back({"result_code", "SUCCESS"});
      answer.push_back({"prepay_id", prepayId});
      break;
  }
  // An absent or empty trade_type in the request is answered as APP.
  answer.push_back({"trade_type", tradeType.empty() ? "APP" : tradeType});

  // Computed once every field except the extra prepay id is in place, so the second prepay id of
  // twoPrepayIds is not covered by the sign.
  std::string answerSign = signFields(answer, merchantKey);
  // Lower-casing after signing makes this sign differ from the signFields result only in letter
  // case.
  if (mode == UnifiedOrderMode::lowerCaseSign) {
    answerSign = platform::lowercaseAscii(answerSign);
  }
  for (auto& field : answer) {
    if (field.first == "sign") field.second = answerSign;
  }
  if (mode == UnifiedOrderMode::twoPrepayIds) {
    answer.push_back({"prepay_id", "wx" + randomHex(14)});
  }
  return xmlAnswer(200, answer);
}

}  // namespace sandbox
