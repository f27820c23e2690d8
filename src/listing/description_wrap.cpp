#include "listing/description_wrap.h"

#include "platform/blanks.h"

std::vector<std::string> WrapDescription(std::string_view text, uint8_t width) {
  std::vector<std::string> lines(1);
  lines.reserve(text.size() / (width + 1u) + 2);
  lines[0].reserve(width + 1u);
  auto add = [&](std::string_view item) {
    std::string& line = lines.back();
    if (line.size() + item.size() + 1 > width) {
      std::string& next = lines.emplace_back();
      next.reserve(width + 1u);
      next = item;
    } else {
      line += ' ';
      line += item;
    }
  };
  // Pieces between blanks: the non-empty ones are the words, added in
  // order, and each empty one becomes an empty item after all the words.
  size_t emptyItems = 0;
  size_t start = 0;
  for (;;) {
    size_t blank = text.find(' ', start);
    size_t end = blank == std::string_view::npos ? text.size() : blank;
    if (end > start) {
      add(text.substr(start, end - start));
    } else {
      ++emptyItems;
    }
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  for (size_t i = 0; i < emptyItems; ++i) add({});
  // In place: each line keeps the buffer reserved for it.
  for (std::string& line : lines) line.assign(TrimBlanks(line));
  return lines;
}
