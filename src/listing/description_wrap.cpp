#include "listing/description_wrap.h"

#include "util/text.h"

std::vector<std::string> WrapDescription(std::string_view text, uint8_t width) {
  // Pieces between blanks: the non-empty ones are the words, and each empty
  // one becomes an empty item after all the words.
  std::vector<std::string_view> words;
  size_t emptyItems = 0;
  size_t start = 0;
  for (;;) {
    size_t blank = text.find(' ', start);
    size_t end = blank == std::string_view::npos ? text.size() : blank;
    if (end > start) {
      words.push_back(text.substr(start, end - start));
    } else {
      ++emptyItems;
    }
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }

  std::vector<std::string> lines(1);
  auto add = [&](std::string_view item) {
    std::string& line = lines.back();
    if (line.size() + item.size() + 1 > width) {
      lines.emplace_back(item);
    } else {
      line += ' ';
      line += item;
    }
  };
  for (std::string_view word : words) add(word);
  for (size_t i = 0; i < emptyItems; ++i) add({});
  for (std::string& line : lines) line = TrimSpaces(line);
  return lines;
}
