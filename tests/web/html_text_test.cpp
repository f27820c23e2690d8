#include "web/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
  std::string cp437;
  std::string html;
};

TEST(HtmlText, BoardTextIsEscapedAndShownInGlyphs) {
  const EscapeCase kCases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"Tom & Jerry \"the game\"", "Tom &amp; Jerry &quot;the game&quot;"},
      {"&amp; stays text", "&amp;amp; stays text"},
      {"a<b>c", "a&lt;b&gt;c"},
      {"\xC9\xCD\xBB r\x82sum\x82 \xE1", "╔═╗ résumé ß"},
      // Controls become their glyphs; a NUL shows as a blank.
      {std::string("\x01\x07\x1B[2J\x0A\x7F\x00x", 10), "☺•←[2J◙⌂ x"},
  };
  for (const EscapeCase& c : kCases) {
    std::string out;
    AppendHtmlText(out, c.cp437);
    EXPECT_EQ(out, c.html) << c.cp437;
  }
}

TEST(HtmlText, ProgramTextIsEscapedOnly) {
  std::string out = "<p>";
  AppendHtmlEscaped(out, "Café & <bar> \"q\" 'a'");
  EXPECT_EQ(out, "<p>Café &amp; &lt;bar&gt; &quot;q&quot; &#39;a&#39;");
}

}  // namespace
