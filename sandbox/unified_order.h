// What the sandbox's unified-order endpoint answers, kept apart from the server so that the
// rules can be read in one place: the request's sign is checked against the merchant key and
// the answer is written as WeChat Pay writes it, each field in a CDATA section on its own line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// How the endpoint answers. Everything but `normal` exists for tests.
enum class UnifiedOrderMode {
  normal,            // a signed answer with a prepay id, or FAIL when the request's sign is wrong
  notFound,          // 404 with a body
  noPrepayId,        // 200, signed, return_code SUCCESS, result_code FAIL, no prepay id
  emptyPrepayId,     // 200, signed, an empty CDATA section as prepay id
  twoPrepayIds,      // 200, signed over the first of two prepay ids
  notUtf8,           // 200, a signed answer whose return_msg is not UTF-8
  serverError,       // 500 with a body
  silence,           // accepts the request and never answers
  lowerCaseSign,     // a normal answer whose sign is written in lower case
  multiLineMessage,  // a normal answer whose return_msg runs over several indented lines
  slow,              // a normal answer, a second late
};

using XmlFields = std::vector<std::pair<std::string, std::string>>;

struct SandboxAnswer {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;
};

// The root's child elements and their texts, in document order; none when the document is
// not well-formed.
std::optional<XmlFields> readFlatXml(std::string_view document);

// The text of the first field of that name; none when there is none.
std::optional<std::string> fieldOf(const XmlFields& fields, std::string_view name);

// WeChat Pay's MD5 signature: the fields with non-empty values other than "sign", sorted by
// name, joined "k=v&...&key=KEY", digested, upper-case hex.
std::string signFields(const XmlFields& fields, const std::string& merchantKey);

// "<xml>\n<k><![CDATA[v]]></k>\n...</xml>"
std::string writeCdataXml(const XmlFields& fields);

// The answer to a POST of `requestBody` in every mode but `silence`.
SandboxAnswer answerUnifiedOrder(std::string_view requestBody, const std::string& merchantKey,
                                 UnifiedOrderMode mode);

}  // namespace sandbox
