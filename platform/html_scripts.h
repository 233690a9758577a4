// The scripts of an HTML document, in document order, as an HTML5 parser finds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PageScript {
  std::string source;  // the inline text; empty when `src` is set
  std::string src;     // the src attribute as written; empty for an inline script
  bool external() const { return !src.empty(); }
};

// Scripts whose type is absent or names JavaScript; others (templates, data) are left out.
std::vector<PageScript> scriptsOfHtml(std::string_view html);

}  // namespace platform
