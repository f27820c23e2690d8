#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

CodePage Loaded(uint16_t number) {
  CodePage page;
  std::string problem;
  EXPECT_TRUE(LoadCodePage(number, page, problem)) << problem;
  return page;
}

// The CP437 page is the program's own glyph table on every byte, the
// control bytes as themselves in the plain form: the outputs of a board
// without CODEPAGE stay as they were.
TEST(CodePage, Cp437PageIsTheProgramsTable) {
  CodePage page = Cp437Page();
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::string text(1, static_cast<char>(byte));
    std::string plain, glyph, screen;
    AppendPageAsUtf8(plain, text, page);
    AppendPageGlyphsAsUtf8(glyph, text, page);
    AppendCp437Glyph(screen, static_cast<uint8_t>(byte), true);
    EXPECT_EQ(glyph, screen) << byte;
    EXPECT_EQ(plain, byte < 32 || byte == 127 ? text : screen) << byte;
  }
  for (char32_t code : {U'é', U'╔', U'≡', U'€', U'☺'})
    EXPECT_EQ(PageByteOf(page, code), UnicodeToCp437(code)) << static_cast<uint32_t>(code);
}

// Plain text is passed over eight bytes at a time: a byte to translate is
// found wherever it stands in a longer text, the first and last included.
TEST(CodePage, EveryPlaceOfALongTextIsTranslated) {
  CodePage page = Cp437Page();
  const std::string plain = "abcdefghijklmnopq";  // 17: two words and one byte
  const struct {
    char byte;
    const char* glyph;  // as the glyph form gives it
    const char* copy;   // as the plain form gives it
  } cases[] = {{'\x82', "é", "é"}, {'\x7f', "⌂", "\x7f"}, {'\x1f', "▼", "\x1f"},
               {'\xff', "\u00a0", "\u00a0"}};
  for (const auto& c : cases) {
    for (size_t at = 0; at < plain.size(); ++at) {
      SCOPED_TRACE(at);
      std::string text = plain, glyphs, copy;
      text[at] = c.byte;
      AppendPageGlyphsAsUtf8(glyphs, text, page);
      AppendPageAsUtf8(copy, text, page);
      EXPECT_EQ(glyphs, plain.substr(0, at) + c.glyph + plain.substr(at + 1));
      EXPECT_EQ(copy, plain.substr(0, at) + c.copy + plain.substr(at + 1));
    }
  }
}

// Other pages come from iconv: their characters above 127, the screen's
// glyphs for the control bytes (or the bytes themselves for the copies).
TEST(CodePage, PagesFromIconv) {
  const struct {
    uint16_t number;
    std::string bytes, utf8;
  } cases[] = {
      {866, "\x91\xA5\xAC\xA5\xA9\xE1\xE2\xA2\xAE", "Семейство"},
      {866, "\xC9\xCD\xBB\xF0", "╔═╗Ё"},
      {850, "\xD0\x82\xF0", "ðé\u00AD"},
      {1251, "\xD1\xE0\xE4", "Сад"},
      {1125, "\xF2", "Ґ"},
  };
  for (const auto& c : cases) {
    CodePage page = Loaded(c.number);
    std::string out;
    AppendPageAsUtf8(out, c.bytes, page);
    EXPECT_EQ(out, c.utf8) << c.number;
  }
  CodePage cp866 = Loaded(866);
  std::string plain, glyphs;
  AppendPageAsUtf8(plain, "\x01\x1B", cp866);
  AppendPageGlyphsAsUtf8(glyphs, "\x01\x1B", cp866);
  EXPECT_EQ(plain, "\x01\x1B");
  EXPECT_EQ(glyphs, "☺←");
}

TEST(CodePage, UnknownAndMultiBytePagesAreRefused) {
  const struct {
    uint16_t number;
    std::string problem;
  } cases[] = {
      {999, "the system's iconv knows no code page CP999"},
      {932, "CP932 is no single-byte code page"},
  };
  for (const auto& c : cases) {
    CodePage page;
    std::string problem;
    EXPECT_FALSE(LoadCodePage(c.number, page, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// The program's own characters: the page's byte, else a fixed stand-in.
TEST(CodePage, ProgramCharactersAndTheirStandIns) {
  CodePage cp437 = Cp437Page(), cp866 = Loaded(866), cp1251 = Loaded(1251);
  const struct {
    char32_t code;
    char in437, in866, in1251;
  } rows[] = {
      {U'╔', '\xC9', '\xC9', '+'}, {U'╗', '\xBB', '\xBB', '+'}, {U'╚', '\xC8', '\xC8', '+'},
      {U'╝', '\xBC', '\xBC', '+'}, {U'═', '\xCD', '\xCD', '='}, {U'║', '\xBA', '\xBA', '|'},
      {U'≡', '\xF0', '=', '='},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProgramCharacter(cp437, row.code), row.in437);
    EXPECT_EQ(ProgramCharacter(cp866, row.code), row.in866);
    EXPECT_EQ(ProgramCharacter(cp1251, row.code), row.in1251);
  }
}

// UTF-8 into a page: what it has as its byte, what it lacks by iconv's
// transliteration (or "?"), malformed sequences and byte-order marks.
TEST(CodePage, Utf8IntoAPage) {
  CodePage cp437 = Cp437Page(), cp866 = Loaded(866);
  const struct {
    std::string utf8;
    const CodePage* page;
    bool transliterate;
    std::string bytes;
  } cases[] = {
      {"Grüße", &cp437, true, "Gr\x81\xE1" "e"},
      {"Über", &cp437, true, "\x9A" "ber"},
      {"“quoted” – 5 €", &cp437, true, "\"quoted\" - 5 EUR"},
      {"“quoted”", &cp437, false, "?quoted?"},
      {"\xEF\xBB\xBFsad", &cp437, true, "sad"},
      {"a\xFF" "b", &cp437, true, "a?b"},
      {"Семья", &cp866, true, "\x91\xA5\xAC\xEC\xEF"},
      {"Grüße", &cp866, true, "Gr?sse"},  // ü none, ß by its transliteration
      {"日本", &cp437, true, "??"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8ToPage(c.utf8, *c.page, c.transliterate), c.bytes) << c.utf8;
}

// A line is taken as UTF-8 when it is valid UTF-8 and holds at least one
// multi-byte sequence; CP437 art and accents almost never are.
TEST(CodePage, Utf8TextTest) {
  const struct {
    std::string text;
    bool utf8;
  } cases[] = {
      {"", false},
      {"plain ASCII", false},
      {"Gr\xC3\xBC\xC3\x9F" "e", true},                       // Grüße
      {"\xE2\x82\xAC 5", true},                               // €
      {"\xF0\x9F\x98\x80", true},                             // a four-byte emoji
      {"\xEF\xBB\xBFtext", true},                             // a byte-order mark
      {"caf\x82", false},                                     // CP437 é: a lone continuation
      {"\x80\x81", false},                                    // continuation bytes alone
      {"\xC3", false},                                        // cut short
      {"\xC3\x28", false},                                    // no continuation
      {"\xC0\xAF", false},                                    // overlong "/"
      {"\xE0\x80\xAF", false},                                // overlong, three bytes
      {"\xED\xA0\x80", false},                                // a surrogate
      {"\xF4\x90\x80\x80", false},                            // past U+10FFFF
      {"\xC9\xCD\xCD\xBB \xBA x \xBA \xC8\xCD\xBC", false},   // CP437 box art
      {"\xB0\xB1\xB2\xDB\xDF\xDC", false},                    // CP437 shades and blocks
      {"\xE1\xA0\xA4", true},                                 // "сад" in CP866 is valid UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8Text(c.text), c.utf8) << c.text;
}

}  // namespace
