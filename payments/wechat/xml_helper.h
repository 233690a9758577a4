// A flat XML reader: a small document, such as a WeChat Pay answer, read into a mapping from
// element names to texts. Every element's entry holds the latest run of characters reported
// before its end tag; a run that is a single line feed and an element named "root" store
// nothing. CDATA sections count as runs of characters, so WeChat Pay's values read as themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "payments/wechat/parameter_set.h"

namespace wechat {

class XMLHelper {
 public:
  // Reads the whole document (none reads as empty); a document that is not well-formed keeps
  // what was stored before the parser stopped.
  void startParse(std::optional<std::string_view> data);
  // The mapping of the latest startParse: the reader's own, not a copy.
  ParameterSet& getDict() { return dictionary; }

 private:
  void foundCharacters(std::string_view text);
  void didEndElement(std::string_view name);

  ParameterSet dictionary;
  std::string contentString;
};

}  // namespace wechat
