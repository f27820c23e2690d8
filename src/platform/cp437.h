#pragma once
// Code page 437, the character set of the screen and of every text the
// program handles, and its translation for today's terminals.

#include <cstdint>
#include <string>
#include <string_view>

// A code point that no UTF-8 sequence gives.
constexpr char32_t kInvalidCode = 0xFFFFFFFF;
// The code point that starts at text[i], i moved past it; kInvalidCode for
// a malformed, overlong or surrogate sequence (i then moved past one byte).
char32_t DecodeUtf8(std::string_view text, size_t& i);

// The Unicode code point of the glyph that the PC screen shows for a byte.
// The control codes 1 to 31 and 127 have glyphs of their own; 0 shows blank.
char32_t Cp437ToUnicode(uint8_t ch);

// Appends a screen character as it is sent out: the UTF-8 of its glyph, or
// (utf8 false) the byte itself, with '?' for the control codes below 32, for
// 127 and for 0x80 to 0x9F, so that no text can act on the terminal as a
// control sequence.
void AppendCp437Glyph(std::string& out, uint8_t ch, bool utf8);

// Appends a code point of the Basic Multilingual Plane (every glyph of a
// code page lies there) as UTF-8.
void AppendBmpAsUtf8(std::string& out, char32_t code);

// The CP437 byte whose glyph is the code point, or -1 when the code page has
// none. ASCII maps to itself; the control-code glyphs (a smiley, a note) are
// not taken back, so that no translated text holds a line end or a bell.
int UnicodeToCp437(char32_t code);

// Header and footer files saved as UTF-8: the text is valid UTF-8 and holds
// at least one character beyond ASCII (a byte-order mark counts).
bool IsUtf8BeyondAscii(std::string_view text);
// One line of such a file in CP437: byte-order marks dropped, a character
// the code page lacks (or a malformed sequence) becomes "?".
std::string Utf8ToCp437(std::string_view line);

// Appends a text in UTF-8 as iconv's CP437 table has it: the printable
// characters as their glyphs, the control bytes 0 to 31 and 127 as the same
// code points. For copies of the listings that other programs read.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

// Appends a text in UTF-8 with every byte shown as its screen glyph, the
// control bytes included (0 as a blank): nothing in it acts as a control.
void AppendCp437GlyphsAsUtf8(std::string& out, std::string_view text);
