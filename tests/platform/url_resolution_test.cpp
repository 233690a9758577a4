// Reference resolution: RFC 3986's own examples, and the file URLs the web view resolves
// against, whose fragment is a page's hash route.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/url.h"

namespace {

struct Case {
  const char* reference;
  // None means resolveUrl refuses the pair.
  std::optional<std::string> resolved;
};

// The trace names the base and the quoted reference of any failing case.
void expectResolved(const std::string& base, const std::initializer_list<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(base + " + \"" + c.reference + "\"");
    EXPECT_EQ(platform::resolveUrl(base, c.reference), c.resolved);
  }
}

// A reference with a scheme stands alone, one starting with "//" replaces the authority, and one
// starting with "/" replaces the path. Any other reference merges with the base path up to its
// last slash and then loses its dot segments, and an empty reference keeps the base query. For
// example, "../g" merges to /b/c/../g, which becomes /b/g.
TEST(UrlResolutionTest, RfcNormalExamples) {
  expectResolved("http://a/b/c/d;p?q", {
                                           {"g:h", "g:h"},
                                           {"g", "http://a/b/c/g"},
                                           {"./g", "http://a/b/c/g"},
                                           {"g/", "http://a/b/c/g/"},
                                           {"/g", "http://a/g"},
                                           {"//g", "http://g"},
                                           {"?y", "http://a/b/c/d;p?y"},
                                           {"g?y", "http://a/b/c/g?y"},
                                           {"#s", "http://a/b/c/d;p?q#s"},
                                           {"g#s", "http://a/b/c/g#s"},
                                           {"g?y#s", "http://a/b/c/g?y#s"},
                                           {";x", "http://a/b/c/;x"},
                                           {"g;x", "http://a/b/c/g;x"},
                                           {"g;x?y#s", "http://a/b/c/g;x?y#s"},
                                           {"", "http://a/b/c/d;p?q"},
                                           {".", "http://a/b/c/"},
                                           {"./", "http://a/b/c/"},
                                           {"..", "http://a/b/"},
                                           {"../", "http://a/b/"},
                                           {"../g", "http://a/b/g"},
                                           {"../..", "http://a/"},
                                           {"../../", "http://a/"},
                                           {"../../g", "http://a/g"},
                                       });
}

// Climbing above the root stops at the root. Names that merely contain dots are ordinary segments,
// and dot segments after "?" or "#" are left alone. "http:g" is kept as written rather than
// resolved against the matching scheme.
TEST(UrlResolutionTest, RfcAbnormalExamples) {
  expectResolved("http://a/b/c/d;p?q", {
                                           {"../../../g", "http://a/g"},
                                           {"../../../../g", "http://a/g"},
                                           {"/./g", "http://a/g"},
                                           {"/../g", "http://a/g"},
                                           {"g.", "http://a/b/c/g."},
                                           {".g", "http://a/b/c/.g"},
                                           {"g..", "http://a/b/c/g.."},
                                           {"..g", "http://a/b/c/..g"},
                                           {"./../g", "http://a/b/g"},
                                           {"./g/.", "http://a/b/c/g/"},
                                           {"g/./h", "http://a/b/c/g/h"},
                                           {"g/../h", "http://a/b/c/h"},
                                           {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
                                           {"g;x=1/../y", "http://a/b/c/y"},
                                           {"g?y/./x", "http://a/b/c/g?y/./x"},
                                           {"g?y/../x", "http://a/b/c/g?y/../x"},
                                           {"g#s/./x", "http://a/b/c/g#s/./x"},
                                           {"g#s/../x", "http://a/b/c/g#s/../x"},
                                           {"http:g", "http:g"},
                                       });
}

// The hash route of the base is never carried over, even for "" or "?q=1"; a result has a fragment
// only when the reference brings one. Slashes, colons and escapes in the second base's query and
// fragment do not affect path merging.
TEST(UrlResolutionTest, TheBaseFragmentNeverSurvives) {
  expectResolved("file:///a/b/index.html#/orders/17",
                 {
                     {"second.html", "file:///a/b/second.html"},
                     {"js/app.js", "file:///a/b/js/app.js"},
                     {"second.html#/deep/route", "file:///a/b/second.html#/deep/route"},
                     {"second.html?q=1", "file:///a/b/second.html?q=1"},
                     {"second.html?q=1#r", "file:///a/b/second.html?q=1#r"},
                     {"?q=1", "file:///a/b/index.html?q=1"},
                     {"#/other", "file:///a/b/index.html#/other"},
                     {"", "file:///a/b/index.html"},
                     {"../up.html", "file:///a/up.html"},
                     {"/c/d.html", "file:///c/d.html"},
                 });
  // A share link's fields hold slashes, colons and escapes; none of it is a path.
  expectResolved(
      "file:///a/b/index.html?x=1#/%5BUMShare%5Dhi%5D%5Bl%5D%5Bhttps://example.com/img/p.png",
      {
          {"second.html", "file:///a/b/second.html"},
          {"./", "file:///a/b/"},
          {"#s", "file:///a/b/index.html?x=1#s"},
          {"", "file:///a/b/index.html?x=1"},
      });
}

// The query and fragment are copied verbatim: "%2F" stays escaped, a space in the fragment stays a
// space, and "/../" after "?" or "#" is not collapsed.
TEST(UrlResolutionTest, TheReferenceQueryAndFragmentSurviveAsWritten) {
  expectResolved(
      "file:///a/b/second.html?q=1#/deep/route",
      {
          {"js/app.js", "file:///a/b/js/app.js"},
          {"?q=2", "file:///a/b/second.html?q=2"},
          {"#/%5BUMShare%5Da%5D%5Bb", "file:///a/b/second.html?q=1#/%5BUMShare%5Da%5D%5Bb"},
          {"file:///a/b/second.html?q=1#/x y", "file:///a/b/second.html?q=1#/x y"},
          {"third.html?a=%2F&b#f?g/../h", "file:///a/b/third.html?a=%2F&b#f?g/../h"},
      });
}

// Characters not allowed raw in a path are percent-encoded, valid escapes such as %20 stay, and a
// "%" without two hex digits after it becomes %25. For example, "a%2z.html" becomes "a%252z.html",
// and filePathOfUrl decodes it back to "a%2z.html".
TEST(UrlResolutionTest, NamesWrittenWithoutEscapesStillNameTheirFile) {
  struct FileCase {
    const char* reference;
    const char* resolved;
    const char* path;
  } cases[] = {
      {"my page.html", "file:///a/b/my%20page.html", "/a/b/my page.html"},
      {"\xE8\xAE\xA2\xE5\x8D\x95.html", "file:///a/b/%E8%AE%A2%E5%8D%95.html",
       "/a/b/\xE8\xAE\xA2\xE5\x8D\x95.html"},
      {"a%zz.html", "file:///a/b/a%25zz.html", "/a/b/a%zz.html"},
      {"100%", "file:///a/b/100%25", "/a/b/100%"},
      {"a{b}|c.js", "file:///a/b/a%7Bb%7D%7Cc.js", "/a/b/a{b}|c.js"},
      {"a%20b.html", "file:///a/b/a%20b.html", "/a/b/a b.html"},
      // Bytes whose escaping a slip would drop: 0x80 inside a character, a "%" with one hex
      // digit after it, the caret among the marks.
      {"\xE8\x80\x81.html", "file:///a/b/%E8%80%81.html", "/a/b/\xE8\x80\x81.html"},
      {"js/\xE7\xAC\xAC\xE4\xB8\x80.js", "file:///a/b/js/%E7%AC%AC%E4%B8%80.js",
       "/a/b/js/\xE7\xAC\xAC\xE4\xB8\x80.js"},
      {"a%2z.html", "file:///a/b/a%252z.html", "/a/b/a%2z.html"},
      {"a%2", "file:///a/b/a%252", "/a/b/a%2"},
      {"a^b.html", "file:///a/b/a%5Eb.html", "/a/b/a^b.html"},
      {"page[1].html", "file:///a/b/page%5B1%5D.html", "/a/b/page[1].html"},
      {"]a[.html", "file:///a/b/%5Da%5B.html", "/a/b/]a[.html"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.reference);
    auto resolved = platform::resolveUrl("file:///a/b/index.html#/r", c.reference);
    EXPECT_EQ(resolved, c.resolved);
    // If resolution fails, value_or passes an empty string, and the path check fails along with
    // the URL check.
    EXPECT_EQ(platform::filePathOfUrl(resolved.value_or("")), std::filesystem::path(c.path));
  }
}

// Brackets are escaped in paths and queries, the base's own "f[0]" included, but a fragment keeps
// them. A bracketed IPv6 host keeps its brackets and is written as eight four-digit groups, so
// "::1" becomes seven groups of 0000 followed by 0001.
TEST(UrlResolutionTest, BracketsOutsideAnIpLiteralHostAreEscaped) {
  expectResolved(
      "file:///a/b/index.html#/r",
      {
          {"index.html?ids[]=1&ids[]=2", "file:///a/b/index.html?ids%5B%5D=1&ids%5B%5D=2"},
          {"?f[0]=1", "file:///a/b/index.html?f%5B0%5D=1"},
          {"page[1].html?q[a][b]=2#/[x]", "file:///a/b/page%5B1%5D.html?q%5Ba%5D%5Bb%5D=2#/[x]"},
          {"file:///c/[d]/e.html", "file:///c/%5Bd%5D/e.html"},
          {"g:[h]", "g:%5Bh%5D"},
      });
  // A page opened with brackets in its query still resolves its scripts and its routes.
  expectResolved("file:///a/b/index.html?f[0]=1#/r",
                 {
                     {"js/app.js", "file:///a/b/js/app.js"},
                     {"#/route", "file:///a/b/index.html?f%5B0%5D=1#/route"},
                     {"", "file:///a/b/index.html?f%5B0%5D=1"},
                 });
  // The resolved text writes an IPv6 literal in full.
  expectResolved(
      "http://[::1]:8080/a/b[1]?x[]=1",
      {
          {"c", "http://[0000:0000:0000:0000:0000:0000:0000:0001]:8080/a/c"},
          {"?y[]=2", "http://[0000:0000:0000:0000:0000:0000:0000:0001]:8080/a/b%5B1%5D?y%5B%5D=2"},
          {"//[::1]/x[2]", "http://[0000:0000:0000:0000:0000:0000:0000:0001]/x%5B2%5D"},
          {"//[2001:db8::7]", "http://[2001:0db8:0000:0000:0000:0000:0000:0007]"},
          {"https://[2001:db8::7]:443?q[]",
           "https://[2001:0db8:0000:0000:0000:0000:0000:0007]:443?q%5B%5D"},
      });
}

// A base that is empty or has no scheme cannot be resolved against. An unclosed IPv6 bracket, a
// raw line feed or a stray "]" in the host also yields none.
TEST(UrlResolutionTest, WhatCannotBeResolved) {
  expectResolved("", {{"second.html", std::nullopt}});
  expectResolved("index.html", {{"second.html", std::nullopt}});
  expectResolved("file:///a/b/index.html", {
                                               {"http://[::1", std::nullopt},
                                               {"a\nb.html", std::nullopt},
                                               {"http://a]b/", std::nullopt},
                                               {"//[::1/x", std::nullopt},
                                           });
}

}  // namespace
