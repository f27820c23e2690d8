#pragma once
// Breaks a description at blanks into lines of at most `width` characters.
// A word is never split: one longer than the width stands alone on its
// line. Every word is kept, however many lines it takes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Always at least one line. Line 1 starts empty and takes its first word
// behind a blank that is trimmed again, so it holds at most width - 1
// characters. Words are joined by single blanks; after the words, every
// empty piece of the text (doubled, leading or trailing blanks) counts as an
// item that adds a blank, which may open a last, empty line.
std::vector<std::string> WrapDescription(std::string_view text, uint8_t width);
// The same lines in lines[0, count), the count returned. The strings of
// `lines` are reused, and those past the count kept for the next text.
size_t WrapDescriptionInto(std::string_view text, uint8_t width, std::vector<std::string>& lines);
