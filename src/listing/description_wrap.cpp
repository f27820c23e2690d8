#include "listing/description_wrap.h"

#include "platform/blanks.h"

size_t WrapDescriptionInto(std::string_view text, uint8_t width, std::vector<std::string>& lines) {
  size_t count = 0;
  auto open = [&](std::string_view item) {
    if (count == lines.size()) lines.emplace_back().reserve(width + 1u);
    lines[count++].assign(item);
  };
  open({});
  auto add = [&](std::string_view item) {
    std::string& line = lines[count - 1];
    if (line.size() + item.size() + 1 > width) {
      open(item);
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
  // In place: each line keeps its buffer.
  for (size_t i = 0; i < count; ++i) lines[i].assign(TrimBlanks(lines[i]));
  return count;
}

std::vector<std::string> WrapDescription(std::string_view text, uint8_t width) {
  std::vector<std::string> lines;
  lines.resize(WrapDescriptionInto(text, width, lines));
  return lines;
}
