#include "util/text.h"

std::string CutText(std::string_view text, size_t capacity) {
  return std::string(text.substr(0, capacity));
}

std::string TrimSpaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string UpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return result;
}

size_t FindCharAfter(std::string_view text, size_t start, char c) {
  // Also guards start + 1 from wrapping when a caller passes "length - 1"
  // of the empty text.
  if (start >= text.size()) return 0;
  for (size_t position = start + 1; position <= text.size(); ++position)
    if (text[position - 1] == c) return position;
  return 0;
}

std::string CenterText(std::string_view text, uint8_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  size_t left = (width - text.size()) / 2;
  std::string result(left, ' ');
  result += text;
  result.resize(static_cast<size_t>(width) + 1, ' ');
  return CutText(result, kTextCapacity);
}

std::string TwoDigits(uint16_t value) {
  std::string digits = std::to_string(value);
  return value < 10 ? "0" + digits : digits;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int32_t ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return 0;
  // Decimal magnitudes stop at 2^31 - 1; hexadecimal ones at 32 bits.
  const uint64_t limit = hex ? 0xFFFFFFFFull : 0x7FFFFFFFull;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > limit) return 0;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

std::string PadLeft(std::string_view text, size_t width) {
  std::string result;
  if (text.size() < width) result.assign(width - text.size(), ' ');
  result += text;
  return result;
}

std::string PadRight(std::string_view text, size_t width) {
  std::string result(text);
  if (result.size() < width) result.resize(width, ' ');
  return result;
}
