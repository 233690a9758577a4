// Builds the old property-list text form of a notification, remembering where each quoted
// text value begins so that a match in the text can be traced back to its entry.
#include "push/notification_text_form.h"

#include <algorithm>
#include <cstdio>

#include "bridge/page_call.h"
#include "platform/utf8.h"

namespace push {
namespace {

// Empty text is never bare, so an empty key or value is written as a pair of quotes.
bool isBare(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
  });
}

// The mask keeps the escape at exactly four hex digits, so it always takes six characters.
void appendUnit(std::string& out, unsigned unit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\U%04x", unit & 0xFFFF);
  out += escape;
}

// Walks the text one code point at a time, so a multi-byte UTF-8 sequence is escaped as a whole.
void appendQuotedBody(std::string& out, const std::string& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    auto cp = platform::nextUtf8(text, pos);
    // A byte sequence that is not valid UTF-8 comes out as U+FFFD, written "\Ufffd".
    char32_t c = cp.value_or(0xFFFD);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // DEL and control characters other than the three named above are escaped too, so U+0001
        // becomes "\U0001".
        if (c < 0x20 || c >= 0x7F) {
          // Code points above U+FFFF become a surrogate pair: for U+1F600, v = 0xF600, giving
          // "\Ud83d" then "\Ude00".
          if (c > 0xFFFF) {
            char32_t v = c - 0x10000;
            appendUnit(out, 0xD800 + (v >> 10));
            appendUnit(out, 0xDC00 + (v & 0x3FF));
          } else {
            appendUnit(out, c);
          }
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

class Writer {
 public:
  NotificationTextForm form;

  void value(const platform::Json& v, int depth) {
    if (v.is_object()) {
      dictionary(v, depth);
    } else if (v.is_array()) {
      list(v, depth);
    } else if (v.is_string()) {
      text(v.get<std::string>(), true);
    } else if (v.is_null()) {
      // Null is written as quoted text, but it is not recorded among the quoted values.
      form.text += "\"<null>\"";
    } else {
      form.text += bridge::textForm(v);
    }
  }

 private:
  void indent(int depth) { form.text.append(static_cast<std::size_t>(depth) * 4, ' '); }

  void text(const std::string& t, bool remember) {
    if (isBare(t)) {
      form.text += t;
      return;
    }
    form.text += '"';
    // The offset is taken after the opening quote and before the escaped body. Keys pass false and
    // bare texts return earlier, so neither is recorded.
    if (remember) form.quotedValues.push_back({form.text.size(), t});
    appendQuotedBody(form.text, t);
    form.text += '"';
  }

  // Each entry goes on its own line one level deeper; an empty dictionary gives "{", a newline,
  // and "}".
  void dictionary(const platform::Json& d, int depth) {
    form.text += "{\n";
    for (const auto& [key, v] : d.items()) {
      indent(depth + 1);
      text(key, false);
      form.text += " = ";
      value(v, depth + 1);
      form.text += ";\n";
    }
    indent(depth);
    form.text += "}";
  }

  void list(const platform::Json& l, int depth) {
    form.text += "(\n";
    for (std::size_t i = 0; i < l.size(); ++i) {
      indent(depth + 1);
      value(l[i], depth + 1);
      // Every item but the last ends with a comma.
      form.text += i + 1 < l.size() ? ",\n" : "\n";
    }
    indent(depth);
    form.text += ")";
  }
};

}  // namespace

NotificationTextForm describeNotification(const platform::Json& notification) {
  Writer writer;
  writer.value(notification, 0);
  return std::move(writer.form);
}

std::string notificationTextForm(const platform::Json& notification) {
  return describeNotification(notification).text;
}

}  // namespace push
