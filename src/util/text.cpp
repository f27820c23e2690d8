/*
 * Cuts, pads, centers and searches short texts, and reads numbers from them. The three number
 * functions share ParseWhole, which checks the form and the limit, and differ in the limits they
 * pass and in what they do with the sign. Text that is no number reads as 0, so a caller that must
 * tell it from a written 0 asks IsNumberText.
 */
#include "util/text.h"

#include "platform/ascii.h"
#include "platform/blanks.h"

std::string CutText(std::string_view text, size_t capacity) {
  return std::string(text.substr(0, capacity));
}

std::string TrimSpaces(std::string_view text) { return std::string(TrimBlanks(text)); }

size_t FindCharAfter(std::string_view text, size_t start, char c) {
  // Also guards start + 1 from wrapping when a caller passes "length - 1"
  // of the empty text.
  if (start >= text.size()) return 0;
  // Positions count from 1, so start is the last position already searched: in "a-b-c" with start
  // 2 the search begins at "b" and returns 4.
  for (size_t position = start + 1; position <= text.size(); ++position)
    if (text[position - 1] == c) return position;
  return 0;
}

std::string CenterText(std::string_view text, uint8_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  size_t left = (width - text.size()) / 2;
  std::string result(left, ' ');
  result += text;
  // Padding runs to width + 1 characters: "abc" in width 8 gets 2 blanks before it and 4 after, 9
  // in all. The cut below matters at width 255, where this makes 256.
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

namespace {

// Optional blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits running to the end; false when the text is not that
// or its magnitude passes the limit of its base.
bool ParseWhole(std::string_view text, uint64_t decimalLimit, uint64_t hexLimit,
                bool& negative, uint64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Nothing after the blanks, sign or "$" is no number, so "", "-" and "$" fail here.
  if (i == text.size()) return false;
  const uint64_t limit = hex ? hexLimit : decimalLimit;
  value = 0;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    uint64_t base = hex ? 16 : 10;
    // Tested before the multiplication, so value cannot pass the limit or wrap. With limit
    // 2147483647 and value 214748364, a next digit 7 is taken and an 8 refused.
    if (value > (limit - static_cast<uint64_t>(digit)) / base) return false;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return true;
}

}  // namespace

int32_t ParseNumber(std::string_view text) {
  bool negative = false;
  uint64_t value = 0;
  // Decimal magnitudes stop at 2^31 - 1; hexadecimal ones at 32 bits.
  if (!ParseWhole(text, 0x7FFFFFFFull, 0xFFFFFFFFull, negative, value)) return 0;
  uint32_t bits = static_cast<uint32_t>(value);
  // Negated as unsigned, where wrapping is defined: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

bool IsNumberText(std::string_view text) {
  bool negative = false;
  uint64_t value = 0;
  return ParseWhole(text, 0x7FFFFFFFull, 0xFFFFFFFFull, negative, value);
}

int64_t ParseLongNumber(std::string_view text) {
  bool negative = false;
  uint64_t value = 0;
  // Both bases stop at 2^63 - 1, so the magnitude fits int64_t and its negation cannot overflow.
  if (!ParseWhole(text, 0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull, negative, value)) return 0;
  int64_t magnitude = static_cast<int64_t>(value);
  return negative ? -magnitude : magnitude;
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
