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
    AppendHtmlText(out, c.cp437, DefaultCodePage());
    EXPECT_EQ(out, c.html) << c.cp437;
  }
}

// In another code page the bytes above 127 are that page's characters;
// ASCII, the markup and the control glyphs stay as in CP437.
TEST(HtmlText, BoardTextInItsCodePage) {
  CodePage cp866;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(866, cp866, problem)) << problem;
  std::string out;
  AppendHtmlText(out, "\x91\xA5\xAC\xA5\xA9\xE1\xE2\xA2\xAE <a> & \x01\xC9\xCD", cp866);
  EXPECT_EQ(out, "Семейство &lt;a&gt; &amp; ☺╔═");
}

TEST(HtmlText, ProgramTextIsEscapedOnly) {
  std::string out = "<p>";
  AppendHtmlEscaped(out, "Café & <bar> \"q\" 'a'");
  EXPECT_EQ(out, "<p>Café &amp; &lt;bar&gt; &quot;q&quot; &#39;a&#39;");
}

}  // namespace
