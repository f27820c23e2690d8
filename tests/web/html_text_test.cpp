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

// Plain text is passed over eight bytes at a time: a character to escape
// or translate is found wherever it stands in a longer text, in board text
// of CP437 and of another page, and in the program's own.
TEST(HtmlText, EveryPlaceOfALongTextIsEscaped) {
  CodePage cp866;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(866, cp866, problem)) << problem;
  const std::string plain = "abcdefghijklmnopq";  // 17: two words and one byte
  const struct {
    char byte;
    const char* cp437;  // as CP437 board text shows it
    const char* cp866;  // as CP866 board text shows it
    const char* own;    // as the program's own (UTF-8) text shows it
  } cases[] = {{'&', "&amp;", "&amp;", "&amp;"},     {'<', "&lt;", "&lt;", "&lt;"},
               {'>', "&gt;", "&gt;", "&gt;"},        {'"', "&quot;", "&quot;", "&quot;"},
               {'\'', "&#39;", "&#39;", "&#39;"},   {'\x01', "☺", "☺", "\x01"},
               {'\x7f', "⌂", "⌂", "\x7f"},         {'\x91', "æ", "С", "\x91"}};
  for (const auto& c : cases) {
    for (size_t at = 0; at < plain.size(); ++at) {
      SCOPED_TRACE(at);
      std::string text = plain, cp437, cp866Text, own;
      text[at] = c.byte;
      AppendHtmlText(cp437, text, DefaultCodePage());
      AppendHtmlText(cp866Text, text, cp866);
      AppendHtmlEscaped(own, text);
      std::string before = plain.substr(0, at), after = plain.substr(at + 1);
      EXPECT_EQ(cp437, before + c.cp437 + after);
      EXPECT_EQ(cp866Text, before + c.cp866 + after);
      EXPECT_EQ(own, before + c.own + after);
    }
  }
}

}  // namespace
