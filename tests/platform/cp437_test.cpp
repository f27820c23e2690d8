#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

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

// The system's iconv translation of every byte, one UTF-8 character each.
const std::vector<std::string>& Iconv() {
  static const std::vector<std::string> characters = [] {
    TempDir dir;
    std::string all;
    for (unsigned byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    WriteFile(dir.At("in"), all);
    std::string command = "iconv -f CP437 -t UTF-8 '" + dir.At("in") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, got);
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command;
    std::vector<std::string> split;
    for (char c : out) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 || split.empty()) split.emplace_back();
      split.back() += c;
    }
    EXPECT_EQ(split.size(), 256u);
    split.resize(256);
    return split;
  }();
  return characters;
}

std::string Utf8Of(unsigned char byte, bool glyphs) {
  std::string text(1, static_cast<char>(byte)), out;
  if (glyphs) {
    AppendCp437GlyphsAsUtf8(out, text);
  } else {
    AppendCp437AsUtf8(out, text);
  }
  return out;
}

TEST(Cp437ToUtf8, CopiesOfTheListingsTranslateEveryByteAsIconvDoes) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto ch = static_cast<unsigned char>(byte);
    EXPECT_EQ(Utf8Of(ch, false), Iconv()[byte]) << "byte " << byte;
  }
}

TEST(Cp437ToUtf8, GlyphsOfThePrintableBytesAreIconvs) {
  for (unsigned byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    auto ch = static_cast<unsigned char>(byte);
    EXPECT_EQ(Utf8Of(ch, true), Iconv()[byte]) << "byte " << byte;
  }
}

// The control bytes are shown as the PC screen shows them, never as controls.
TEST(Cp437ToUtf8, ControlBytesShowTheirScreenGlyphs) {
  const char* const kGlyphs[32] = {
      " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
      "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  for (unsigned byte = 0; byte < 32; ++byte)
    EXPECT_EQ(Utf8Of(static_cast<unsigned char>(byte), true), kGlyphs[byte]) << "byte " << byte;
  EXPECT_EQ(Utf8Of(0x7F, true), "⌂");
}

TEST(Cp437ToUtf8, TextsTranslateByteForByte) {
  std::string out = "keep ";
  AppendCp437AsUtf8(out, "\xC9\xCD\xBB Caf\x82 \x01\x7F");
  EXPECT_EQ(out, "keep ╔═╗ Café \x01\x7F");
  out.clear();
  AppendCp437GlyphsAsUtf8(out, "\xC9\xCD\xBB Caf\x82 \x01\x7F");
  EXPECT_EQ(out, "╔═╗ Café ☺⌂");
}

}  // namespace
