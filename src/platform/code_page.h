#pragma once
// The board's code page: the single-byte character set its texts are in
// (437 unless CODEPAGE names another), as tables taken once from the
// system's iconv, and the translations at the edges: into UTF-8 (the
// copies, the web forms, the check's report, the terminal) and from UTF-8
// (header and footer files, listing lines saved by a UTF-8 editor).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CodePage {
  uint16_t Number = 437;
  // What each byte shows as: the code page's character, and for the
  // control bytes 0 to 31 and 127 the PC screen's glyphs (those of CP437).
  std::array<char32_t, 256> Glyphs{};
  // The UTF-8 of each byte, looked up: these run over every line of the
  // copies and the web pages. Plain keeps the control bytes as themselves.
  struct Utf8Bytes {
    char Bytes[256][4];
    uint8_t Length[256];
  };
  Utf8Bytes Plain{};
  Utf8Bytes Glyph{};
  // The printable bytes by their character, for the way back.
  std::vector<std::pair<char32_t, uint8_t>> ByCharacter;
};

// The CP437 page, built from the program's own table (no iconv needed).
CodePage Cp437Page();
// The same, built once: the page of every text no CODEPAGE line names.
const CodePage& DefaultCodePage();

// Not a code page: texts that are UTF-8 already (a listing line saved by a
// UTF-8 editor) go through it as they are, the control bytes as in any
// page. Only the ways into UTF-8 know it.
constexpr uint16_t kUtf8Page = 65001;
const CodePage& Utf8Page();

// The page as the system's iconv knows it ("CP850", "CP1251"); false, with
// the reason, when iconv has no such single-byte code page.
bool LoadCodePage(uint16_t number, CodePage& page, std::string& problem);

// A text of the code page in UTF-8: control bytes as themselves (as iconv
// has them), or as their screen glyphs (nothing in it acts as a control).
void AppendPageAsUtf8(std::string& out, std::string_view text, const CodePage& page);
void AppendPageGlyphsAsUtf8(std::string& out, std::string_view text, const CodePage& page);

// The byte of a character in the page, or -1 when it has none. ASCII is
// itself; the control-byte glyphs are not taken back.
int PageByteOf(const CodePage& page, char32_t code);

// A character of the program's own texts (the box lines, the "identical
// to" sign of the marks) in the page: its byte, or a fixed ASCII stand-in
// when the page lacks it ("=" for the double line and for the sign).
char ProgramCharacter(const CodePage& page, char32_t code);

// A UTF-8 text in the page: byte-order marks dropped; a character the page
// lacks becomes iconv's closest transliteration when `transliterate`,
// else "?" (as does a malformed sequence). With `from`, each byte of the
// result gets the offset in utf8 of the character it stands for.
std::string Utf8ToPage(std::string_view utf8, const CodePage& page, bool transliterate,
                       std::vector<uint32_t>* from = nullptr);

// Valid UTF-8 with at least one multi-byte sequence: a text that a UTF-8
// editor saved. One pass; only bytes above 127 are looked at closely.
bool IsUtf8Text(std::string_view text);
