#pragma once
// Blanks (the character 32) trimmed from a text, as views into it, so that
// a caller that keeps the text in a buffer of its own need not copy it.
// Tabs and other bytes are no blanks here.

#include <cstddef>
#include <string_view>

constexpr std::string_view TrimTrailingBlanks(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

constexpr std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{}
                                         : TrimTrailingBlanks(text.substr(first));
}
