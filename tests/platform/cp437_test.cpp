#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437Test, UnicodeBackToTheCodePage) {
  const struct {
    char32_t code;
    int byte;
  } cases[] = {
      {U'A', 'A'},     {U'\t', '\t'},    {0x00C7, 0x80},  // Ç
      {0x2551, 0xBA},  {0x2261, 0xF0},   {0x00A0, 0xFF},  // ║ ≡ no-break space
      {0x03B1, 0xE0},  {0x00DF, 0xE1},   // α, ß
      {0x263A, -1},    {0x266A, -1},     // glyphs of control codes: no line end or bell
      {0x2302, -1},    {0x20AC, -1},     // ⌂ is DEL; the euro sign is not in CP437
  };
  for (const auto& c : cases) EXPECT_EQ(UnicodeToCp437(c.code), c.byte) << std::hex << static_cast<uint32_t>(c.code);
  for (int byte = 128; byte < 256; ++byte)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
}

TEST(Cp437Test, WhichTextsAreUtf8) {
  const struct {
    std::string text;
    bool utf8;
  } cases[] = {
      {"plain ASCII", false},
      {"caf\xC3\xA9", true},
      {"\xEF\xBB\xBFplain", true},           // a byte-order mark is beyond ASCII
      {"\xC9\xCD\xCD\xBB", false},           // CP437 box drawing
      {"caf\xC3\xA9 \xE9", false},           // one stray CP437 byte spoils it
      {"\xC0\xAF", false},                   // overlong
      {"\xED\xA0\x80", false},               // surrogate
      {"\xE2\x95", false},                   // cut sequence
      {"\xF0\x9F\x98\x80", true},            // beyond the Basic Multilingual Plane
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8BeyondAscii(c.text), c.utf8) << c.text;
}

TEST(Cp437Test, Utf8LinesIntoCp437) {
  const struct {
    std::string line;
    std::string cp437;
  } cases[] = {
      {"\xEF\xBB\xBF\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "\xC9\xCD\xBB"},  // BOM dropped
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\x81\xE1" "e"},
      {"\xE2\x82\xAC 5 \xE2\x80\x93 \xF0\x9F\x98\x80", "? 5 ? ?"},  // not in CP437
      {"\xE2\x99\xAA", "?"},  // a note: its CP437 byte would end the line
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.line), c.cp437) << c.line;
}

}  // namespace
