// XMLHelper over the platform's XML reader.
#include "payments/wechat/xml_helper.h"

#include "platform/xml_reader.h"

namespace wechat {

void XMLHelper::startParse(std::optional<std::string_view> data) {
  dictionary = ParameterSet();
  contentString.clear();
  platform::XmlHandlers handlers;
  handlers.charactersFound = [this](std::string_view text) { foundCharacters(text); };
  handlers.elementEnded = [this](std::string_view name) { didEndElement(name); };
  // The outcome is not kept: a broken document simply ends the entries early.
  platform::parseXml(data.value_or(std::string_view()), handlers);
}

void XMLHelper::foundCharacters(std::string_view text) {
  contentString.assign(text);
}

void XMLHelper::didEndElement(std::string_view name) {
  if (contentString == "\n" || name == "root") return;
  dictionary[std::string(name)] = contentString;
}

}  // namespace wechat
