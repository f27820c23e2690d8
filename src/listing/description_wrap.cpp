#include "listing/description_wrap.h"

namespace {

// Leading and trailing blanks removed in place.
void TrimLine(std::string& line) {
  size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) {
    line.clear();
    return;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  line.erase(0, first);
}

}  // namespace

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
  for (std::string& line : lines) TrimLine(line);
  return lines;
}
