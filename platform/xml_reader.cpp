// The XML reader's glue to Expat.
#include "platform/xml_reader.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <string>

namespace platform {
namespace {

using Parser = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

// How the input writes an ASCII character: one byte, or one UTF-16 code unit.
enum class CodeUnits { bytes, utf16LittleEndian, utf16BigEndian };

// One parse: Expat's pieces of character data gathered into the runs the handlers see.
struct Session {
  const XmlHandlers& handlers;
  std::string_view document;
  XML_Parser parser = nullptr;
  std::string pending;
  bool inCdata = false;
  bool unitsKnown = false;
  CodeUnits units = CodeUnits::bytes;

  void deliver(std::string_view text) const {
    if (handlers.charactersFound) handlers.charactersFound(text);
  }

  void flush() {
    if (pending.empty()) return;
    deliver(pending);
    pending.clear();
  }

  // Whether the input holds that ASCII character at the byte index, in the given code units.
  bool holdsAscii(XML_Index at, char ascii, CodeUnits form) const {
    if (at < 0 || static_cast<size_t>(at) >= document.size()) return false;
    std::string_view rest = document.substr(static_cast<size_t>(at));
    const char littleEndian[] = {ascii, '\0'};
    const char bigEndian[] = {'\0', ascii};
    switch (form) {
      case CodeUnits::bytes:
        return rest[0] == ascii;
      case CodeUnits::utf16LittleEndian:
        return rest.starts_with(std::string_view(littleEndian, 2));
      case CodeUnits::utf16BigEndian:
        return rest.starts_with(std::string_view(bigEndian, 2));
    }
    return false;
  }

  // Expat has settled the encoding by the first start tag; its "<" shows the code units.
  void learnUnits() {
    if (unitsKnown) return;
    unitsKnown = true;
    XML_Index at = XML_GetCurrentByteIndex(parser);
    for (CodeUnits form : {CodeUnits::utf16LittleEndian, CodeUnits::utf16BigEndian}) {
      if (holdsAscii(at, '<', form)) units = form;
    }
  }

  // Outside CDATA an ampersand in the input always starts a reference, and Expat reports a
  // reference's replacement, an internal entity's text included, as pieces placed at it.
  // (Brackets that end the input come with no bytes of their own: they are plain text.)
  bool cameFromReference() const { return holdsAscii(XML_GetCurrentByteIndex(parser), '&', units); }
};

Session& sessionOf(void* userData) {
  return *static_cast<Session*>(userData);
}

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
  Session& session = sessionOf(userData);
  session.learnUnits();
  session.flush();
  if (!session.handlers.elementStarted) return;
  XmlAttributes list;
  for (const XML_Char** at = attributes; at != nullptr && at[0] != nullptr; at += 2) {
    list.emplace_back(at[0], at[1]);
  }
  session.handlers.elementStarted(name, list);
}

void XMLCALL onEnd(void* userData, const XML_Char* name) {
  Session& session = sessionOf(userData);
  session.flush();
  if (session.handlers.elementEnded) session.handlers.elementEnded(name);
}

void XMLCALL onCharacters(void* userData, const XML_Char* text, int length) {
  Session& session = sessionOf(userData);
  std::string_view piece(text, static_cast<size_t>(length));
  if (!session.inCdata && session.cameFromReference()) {
    session.flush();
    session.deliver(piece);
    return;
  }
  session.pending.append(piece);
}

void XMLCALL onCdataStart(void* userData) {
  Session& session = sessionOf(userData);
  session.flush();
  session.inCdata = true;
}

// A CDATA section is one run even when empty: its element's text is then the empty text.
void XMLCALL onCdataEnd(void* userData) {
  Session& session = sessionOf(userData);
  session.inCdata = false;
  session.deliver(session.pending);
  session.pending.clear();
}

void XMLCALL onComment(void* userData, const XML_Char*) {
  sessionOf(userData).flush();
}

void XMLCALL onProcessingInstruction(void* userData, const XML_Char*, const XML_Char*) {
  sessionOf(userData).flush();
}

}  // namespace

bool parseXml(std::string_view document, const XmlHandlers& handlers) {
  if (document.size() > static_cast<size_t>(INT_MAX)) return false;
  Parser parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) return false;
  Session session{handlers, document, parser.get(), {}, false};
  XML_SetUserData(parser.get(), &session);
  XML_SetElementHandler(parser.get(), &onStart, &onEnd);
  XML_SetCharacterDataHandler(parser.get(), &onCharacters);
  XML_SetCdataSectionHandler(parser.get(), &onCdataStart, &onCdataEnd);
  XML_SetCommentHandler(parser.get(), &onComment);
  XML_SetProcessingInstructionHandler(parser.get(), &onProcessingInstruction);
  bool wellFormed = XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()),
                              1) == XML_STATUS_OK;
  // Text read before an error still reaches the handler, as every event before it did.
  session.flush();
  return wellFormed;
}

}  // namespace platform
