#include "archive/diz_text.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr char kEscape = 0x1B;
constexpr char kEndOfFile = 0x1A;
constexpr size_t kSauceSize = 128;
// "COMNT" and 64 bytes a line, before the record.
constexpr size_t kCommentLine = 64;
// A cursor-forward sequence moves at most a screen's width.
constexpr size_t kMostBlanks = 80;

// The text without a SAUCE record (and its comment block) at its end.
std::string_view WithoutSauce(std::string_view bytes) {
  if (bytes.size() < kSauceSize) return bytes;
  std::string_view record = bytes.substr(bytes.size() - kSauceSize);
  if (!record.starts_with("SAUCE00")) return bytes;
  std::string_view text = bytes.substr(0, bytes.size() - kSauceSize);
  size_t comments = static_cast<unsigned char>(record[104]);
  size_t block = 5 + comments * kCommentLine;
  if (comments && text.size() >= block && text.substr(text.size() - block, 5) == "COMNT")
    text.remove_suffix(block);
  return text;
}

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// The escape sequence at `at` (an ESC) consumed; the blanks it stands for
// (a cursor-forward "ESC [ n C") added to `line`.
size_t SkipEscape(std::string_view text, size_t at, std::string& line) {
  size_t i = at + 1;
  if (i >= text.size()) return i;
  if (text[i] != '[') {
    // A two-byte sequence (ESC 7, ESC c, ...); anything else is just dropped.
    return IsFinal(text[i]) || IsParameter(text[i]) ? i + 1 : i;
  }
  ++i;
  size_t parameters = i;
  while (i < text.size() && IsParameter(text[i])) ++i;
  std::string_view numbers = text.substr(parameters, i - parameters);
  while (i < text.size() && IsIntermediate(text[i])) ++i;
  if (i >= text.size() || !IsFinal(text[i])) return i;
  if (text[i] == 'C') {
    size_t count = numbers.empty() ? 1 : 0;
    for (char c : numbers) {
      if (c < '0' || c > '9') return i + 1;
      count = std::min(kMostBlanks, count * 10 + static_cast<size_t>(c - '0'));
    }
    line.append(count, ' ');
  }
  return i + 1;
}

void TrimTrailingBlanks(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

}  // namespace

std::vector<std::string> DizDescriptionLines(std::string_view bytes) {
  std::string_view text = WithoutSauce(bytes);
  text = text.substr(0, text.find(kEndOfFile));
  std::vector<std::string> lines;
  std::string line;
  auto endLine = [&] {
    TrimTrailingBlanks(line);
    if (!line.empty() || !lines.empty()) lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == kEscape) {
      i = SkipEscape(text, i, line);
    } else if (c == '\r' || c == '\n') {
      endLine();
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else {
      if (c == '\t') line += ' ';
      else if (static_cast<unsigned char>(c) >= 0x20) line += c;
      ++i;
    }
  }
  endLine();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}
