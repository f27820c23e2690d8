/*
 * Checks the text helpers for trimming, searching, centring, formatting and parsing, chiefly
 * through tables of inputs and expected results. Each loop prints or compares one row at a time
 * with non-fatal checks, so one wrong row does not hide the rest. The edge cases gather around
 * texts of 255 characters, positions counted from 1, and the limits of 32-bit and 64-bit numbers.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrimSpacesTest, RemovesOnlyOuterBlanks) {
  // 1 + 253 + 1 = 255 characters, with the blanks all inside, so nothing may be trimmed.
  const std::string long255 = "a" + std::string(253, ' ') + "z";
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"", ""},
      {"     ", ""},
      {"  a b  ", "a b"},
      {"ab", "ab"},
      {"\tab\t", "\tab\t"},    // a tab is no blank
      {" \t x \t ", "\t x \t"},
      {long255, long255},
  };
  // The quotes in the message make leading and trailing blanks visible when a row fails.
  for (const auto& test : cases) EXPECT_EQ(TrimSpaces(test.text), test.trimmed) << '"' << test.text << '"';
}

// Positions count from 1 and 0 means not found, so a start of 0 searches the whole text. In
// "a-b-c" a start of 2 passes over the "-" at position 2 and finds the one at 4.
TEST(FindCharAfterTest, SearchesAfterTheStart) {
  const std::string long255(255, 'x');
  const struct {
    std::string text;
    size_t start;
    char c;
    size_t found;
  } cases[] = {
      {"12-15", 0, '-', 3},
      {"12-15", 3, '-', 0},  // the start itself is not examined
      {"abc", 3, 'c', 0},
      {"abc", 2, 'c', 3},
      {"abc", 200, 'a', 0},
      {"a-b-c", 2, '-', 4},
      {"", 255, '\\', 0},
      {long255, 0, '\\', 0},
      {long255, 254, 'x', 255},
  };
  for (const auto& test : cases)
    EXPECT_EQ(FindCharAfter(test.text, test.start, test.c), test.found)
        << '"' << test.text << "\" from " << test.start;
}

TEST(FindCharAfterTest, LengthMinusOneOfTheEmptyTextFindsNothing) {
  // Asking whether the last character is "\" passes the length minus one,
  // which wraps for the empty text and must not start over at position 1.
  const std::string empty;
  EXPECT_EQ(FindCharAfter(empty, empty.size() - 1, '\\'), 0u);
  // Here the text does hold the character: a start that wrapped round to 0 would wrongly report
  // position 1.
  EXPECT_EQ(FindCharAfter("\\", std::string().size() - 1, '\\'), 0u);
}

// The left margin is half the spare width, rounded down, and the right side gets the rest plus one
// blank: "abc" in 10 has 3 before and 5 after, 11 in all. A text as long as the width or longer is
// cut to the width, with no extra blank.
TEST(CenterTextTest, ShortTextsComeBackOneLongerThanTheWidth) {
  const struct {
    std::string text;
    uint8_t width;
    std::string centred;
  } cases[] = {
      {"abc", 10, "   abc     "},
      {"ab", 5, " ab   "},
      {"", 4, "     "},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijkl", 10, "abcdefghij"},
      {"abc", 0, ""},
      {"Main area", 54, std::string(22, ' ') + "Main area" + std::string(24, ' ')},
  };
  // width is a uint8_t, which a stream would print as a character without the cast.
  for (const auto& test : cases)
    EXPECT_EQ(CenterText(test.text, test.width), test.centred)
        << '"' << test.text << "\" in " << int(test.width);
}

TEST(CenterTextTest, WidthOf255StopsAtTheCapacity) {
  // The left margin is (255 - 2) / 2 = 126; 126 + 2 + 127 makes 255, so the usual extra blank is
  // dropped.
  EXPECT_EQ(CenterText("ab", 255), std::string(126, ' ') + "ab" + std::string(127, ' '));
}

TEST(TwoDigitsTest, AtLeastTwoDigits) {
  const struct {
    uint16_t value;
    std::string text;
  } cases[] = {{0, "00"}, {9, "09"}, {10, "10"}, {99, "99"}, {123, "123"}, {65535, "65535"}};
  // Two digits are a minimum, not a limit: 123 stays whole.
  for (const auto& test : cases) EXPECT_EQ(TwoDigits(test.value), test.text);
}

// Accepts leading blanks, one sign and "$" for hexadecimal; anything left over makes the result 0,
// which a caller cannot tell from a real zero. Hex digits may fill all 32 bits, so "$FFFFFFFF" is
// -1, while "$100000000" needs a 33rd bit and gives 0. The lowest decimal accepted is -2147483647.
TEST(ParseNumberTest, WholeTextOrZero) {
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"7", 7},
      {"   7", 7},
      {"+7", 7},
      {"-12", -12},
      {"007", 7},
      {"$0A", 10},
      {"$0a", 10},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$000000000001", 1},  // leading zeros need no bits
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      // Not wholly a number:
      {"", 0},
      {"   ", 0},
      {"7 ", 0},
      {"7 days", 0},
      {"7x", 0},
      {"1 2", 0},
      {"\t7", 0},  // a tab is no blank
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"- 7", 0},
      {"$G", 0},
      {"0x10", 0},
      {"2147483648", 0},
      {"-2147483648", 0},
      {"99999999999999999999", 0},
      {"$100000000", 0},
  };
  for (const auto& test : cases) EXPECT_EQ(ParseNumber(test.text), test.value) << '"' << test.text << '"';
}

TEST(ParseLongNumberTest, SameFormsWithSixtyFourBits) {
  const struct {
    std::string text;
    int64_t value;
  } cases[] = {
      {"  3000000000", 3000000000},
      {"-12345678901", -12345678901},
      {"$100000000", 4294967296},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0},
      {"3000000000 bytes", 0},
      {"", 0},
  };
  // "$100000000", rejected by ParseNumber, fits here as 4294967296, while one past INT64_MAX still
  // gives 0.
  for (const auto& test : cases) EXPECT_EQ(ParseLongNumber(test.text), test.value) << '"' << test.text << '"';
}

}  // namespace
