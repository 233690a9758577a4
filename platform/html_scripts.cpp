/*
 * Parses the HTML with gumbo and walks the element tree depth-first, so scripts come out in
 * document order.
 */
#include "platform/html_scripts.h"

#include "platform/ascii.h"

#include <gumbo.h>

namespace platform {
namespace {
bool isJavaScriptType(const char* type) {
  // A null type means no type attribute, which counts as JavaScript.
  if (type == nullptr) return true;
  std::string lower = lowercaseAscii(type);
  // A case-insensitive substring test: "text/JavaScript" and "application/x-ecmascript" pass,
  // "module" or "text/template" do not.
  return lower.empty() || lower.find("javascript") != std::string::npos ||
         lower.find("ecmascript") != std::string::npos;
}

void collect(const GumboNode* node, std::vector<PageScript>& out) {
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboElement& element = node->v.element;
  if (element.tag == GUMBO_TAG_SCRIPT) {
    const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type");
    if (!isJavaScriptType(type ? type->value : nullptr)) return;
    PageScript script;
    if (const GumboAttribute* src = gumbo_get_attribute(&element.attributes, "src")) {
      script.src = src->value;
    }
    // Inline text is gathered only without a src value, so src="" still yields the text.
    if (script.src.empty()) {
      for (unsigned i = 0; i < element.children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA ||
            child->type == GUMBO_NODE_WHITESPACE) {
          script.source += child->v.text.text;
        }
      }
    }
    out.push_back(std::move(script));
    // Nodes inside a script are not searched for further scripts.
    return;
  }
  for (unsigned i = 0; i < element.children.length; ++i) {
    collect(static_cast<const GumboNode*>(element.children.data[i]), out);
  }
}
}  // namespace

std::vector<PageScript> scriptsOfHtml(std::string_view html) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  std::vector<PageScript> scripts;
  collect(output->root, scripts);
  // The scripts hold copies of the strings, so the parse tree can be freed here.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return scripts;
}

}  // namespace platform
