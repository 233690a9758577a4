// The XML reader's glue to Expat.
#include "platform/xml_reader.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace platform {
namespace {

using Parser = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
  const auto& handlers = *static_cast<const XmlHandlers*>(userData);
  if (!handlers.elementStarted) return;
  XmlAttributes list;
  for (const XML_Char** at = attributes; at != nullptr && at[0] != nullptr; at += 2) {
    list.emplace_back(at[0], at[1]);
  }
  handlers.elementStarted(name, list);
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
  const auto& handlers = *static_cast<const XmlHandlers*>(userData);
  if (handlers.elementEnded) handlers.elementEnded(name);
}

void XMLCALL onCharacters(void* userData, const XML_Char* text, int length) {
  const auto& handlers = *static_cast<const XmlHandlers*>(userData);
  if (handlers.charactersFound) {
    handlers.charactersFound(std::string_view(text, static_cast<size_t>(length)));
  }
}

}  // namespace

bool parseXml(std::string_view document, const XmlHandlers& handlers) {
  if (document.size() > static_cast<size_t>(INT_MAX)) return false;
  Parser parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) return false;
  XML_SetUserData(parser.get(), const_cast<XmlHandlers*>(&handlers));
  XML_SetElementHandler(parser.get(), &onStart, &onEnd);
  XML_SetCharacterDataHandler(parser.get(), &onCharacters);
  return XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), 1) ==
         XML_STATUS_OK;
}

}  // namespace platform
