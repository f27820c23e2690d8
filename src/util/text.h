#pragma once
// Small operations on bounded texts: bytes of code page 437, where only the
// character 32 is a blank.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kTextCapacity = 255;
// Capacity of the names kept in the settings and in a file area.
constexpr size_t kNameCapacity = 80;

// The first `capacity` characters of text.
std::string CutText(std::string_view text, size_t capacity);

std::string TrimSpaces(std::string_view text);
// Position (from 1) of the first `c` after position `start`; 0 for none.
size_t FindCharAfter(std::string_view text, size_t start, char c);
std::string CenterText(std::string_view text, uint8_t width);
std::string TwoDigits(uint16_t value);
// The whole text as a signed 32-bit number, or 0 when it is not one.
int32_t ParseNumber(std::string_view text);
// The text is wholly a number that ParseNumber reads as written.
bool IsNumberText(std::string_view text);
// The same forms with 64-bit magnitudes, for byte counts past 2 GiB.
int64_t ParseLongNumber(std::string_view text);

// Blanks added on the left (right) up to width; a longer text stays whole.
std::string PadLeft(std::string_view text, size_t width);
std::string PadRight(std::string_view text, size_t width);
