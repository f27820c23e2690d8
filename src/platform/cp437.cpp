/*
 * Turns code page 437 bytes into Unicode and back, with the UTF-8 decoding and encoding this
 * needs. Two constant tables give the glyph of each byte; a third, built from them during
 * compilation and sorted by code point, serves the way back. Incoming text runs through DecodeUtf8
 * and then UnicodeToCp437, which reports a missing character as -1 so that the caller picks the
 * substitute. Outgoing text goes through Cp437ToUnicode and AppendBmpAsUtf8, or through the page
 * functions with the default page. Nothing is kept between calls.
 */
#include "platform/cp437.h"

#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Glyphs of the bytes 0 to 31, then 127 to 255; 32 to 126 are ASCII.
constexpr char16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

constexpr char16_t kHighGlyphs[129] = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr char32_t GlyphOf(uint8_t ch) {
  if (ch < 32) return kLowGlyphs[ch];
  if (ch < 127) return ch;
  return kHighGlyphs[ch - 127];
}

// From Unicode back to CP437, sorted by code point for a binary search. Only
// the bytes 32 to 126 and 128 to 255: the glyphs of the control codes would
// bring line ends, bells and escapes into a listing.
struct GlyphByte {
  char32_t Glyph;
  uint8_t Byte;
};
// 95 bytes from 32 to 126 and 128 from 128 to 255. It has to match what the loop below stores: a
// larger count would leave zero entries at the front of the sorted table.
constexpr size_t kPrintableBytes = 95 + 128;
constexpr std::array<GlyphByte, kPrintableBytes> kByGlyph = [] {
  std::array<GlyphByte, kPrintableBytes> table{};
  size_t n = 0;
  for (int ch = 32; ch < 256; ++ch) {
    // The glyph of 127 is left out, so UnicodeToCp437 answers -1 for 0x2302.
    if (ch == 127) continue;
    table[n++] = {GlyphOf(static_cast<uint8_t>(ch)), static_cast<uint8_t>(ch)};
  }
  std::sort(table.begin(), table.end(),
            [](const GlyphByte& a, const GlyphByte& b) { return a.Glyph < b.Glyph; });
  return table;
}();

constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kInvalid = kInvalidCode;

}  // namespace

char32_t DecodeUtf8(std::string_view text, size_t& i) {
  auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
  // Needs i below text.size(). This is the only step i takes on failure, so a caller's loop still
  // moves on and tries the next byte as a new start.
  uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  size_t extra;
  char32_t code;
  char32_t least;
  // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards only codes above 0x10FFFF. A
  // continuation byte in the lead's place is refused as well.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return kInvalidCode;
  }
  if (i + extra > text.size()) return kInvalidCode;
  for (size_t k = 0; k < extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kInvalidCode;
    // Each continuation byte adds six bits: E2 94 80 gives 2, then 0x94, then 0x2500.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The length alone does not prove a code valid: E0 80 80 gives 0, below its least of 0x800, ED
  // A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kInvalidCode;
  i += extra;
  return code;
}

char32_t Cp437ToUnicode(uint8_t ch) { return GlyphOf(ch); }

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  AppendPageAsUtf8(out, text, DefaultCodePage());
}

void AppendCp437GlyphsAsUtf8(std::string& out, std::string_view text) {
  AppendPageGlyphsAsUtf8(out, text, DefaultCodePage());
}

int UnicodeToCp437(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  const GlyphByte* found = std::lower_bound(
      kByGlyph.begin(), kByGlyph.end(), code,
      [](const GlyphByte& entry, char32_t wanted) { return entry.Glyph < wanted; });
  // The search stops at the first glyph not below the wanted one, which may be the end or a
  // different character.
  if (found == kByGlyph.end() || found->Glyph != code) return -1;
  return found->Byte;
}

bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyondAscii = false;
  for (size_t i = 0; i < text.size();) {
    char32_t code = DecodeUtf8(text, i);
    // One malformed sequence settles it, whatever came before, so text with a stray 0x81 is not
    // taken for UTF-8. Empty text gives false too.
    if (code == kInvalid) return false;
    beyondAscii = beyondAscii || code >= 0x80;
  }
  return beyondAscii;
}

std::string Utf8ToCp437(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    char32_t code = DecodeUtf8(line, i);
    if (code == kByteOrderMark) continue;
    int byte = code == kInvalid ? -1 : UnicodeToCp437(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

void AppendCp437Glyph(std::string& out, uint8_t ch, bool utf8) {
  if (!utf8) {
    // 0x80 to 0x9F are the C1 controls of 8-bit terminals (0x9B is CSI).
    bool control = ch < 32 || ch == 127 || (ch >= 0x80 && ch <= 0x9F);
    out += control ? '?' : static_cast<char>(ch);
    return;
  }
  AppendBmpAsUtf8(out, Cp437ToUnicode(ch));
}

// The code must be below 0x10000, since there is no four-byte form here. 0x2500 becomes E2 94 80.
void AppendBmpAsUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}
