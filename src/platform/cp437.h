#pragma once
// Code page 437, the character set of the screen and of every text the
// program handles, and its translation for today's terminals.

#include <cstdint>
#include <string>

// The Unicode code point of the glyph that the PC screen shows for a byte.
// The control codes 1 to 31 and 127 have glyphs of their own; 0 shows blank.
char32_t Cp437ToUnicode(uint8_t ch);

// Appends a screen character as it is sent out: the UTF-8 of its glyph, or
// (utf8 false) the byte itself, with '?' for the control codes below 32, for
// 127 and for 0x80 to 0x9F, so that no text can act on the terminal as a
// control sequence.
void AppendCp437Glyph(std::string& out, uint8_t ch, bool utf8);
