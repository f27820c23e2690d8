/*
 * Feeds raw DIZ bytes to DizDescriptionLines and compares the lines it makes: line ends, blanks,
 * ANSI escapes, SAUCE records and control bytes. A row of the table is one input with its expected
 * lines, and a single parameterised test runs them.
 */
#include "archive/diz_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"

namespace {

// A bare SAUCE record of 7 + 121 = 128 bytes. The byte at offset 104 counts the comment lines;
// with 1, a block of "COMNT" and 64 characters stands before the record.
std::string Sauce(unsigned char comments = 0) {
  std::string record = "SAUCE00" + std::string(121, ' ');
  record[104] = static_cast<char>(comments);
  return record;
}

struct TextCase {
  const char* title;
  std::string Bytes;
  std::vector<std::string> Lines;
};

// Literals are split where a hex escape would swallow the next letter or digit, as in "\x1b" "7B".
// The input with a NUL inside gives its length, 7, or it would end there.
const TextCase kCases[] = {
    {"one line", "One line", {"One line"}},
    {"CR LF lines", "A fine game\r\nwith levels\r\n", {"A fine game", "with levels"}},
    {"LF and lone CR", "A\nB\rC", {"A", "B", "C"}},
    {"CR before CR LF", "A\r\r\nB", {"A", "", "B"}},
    {"blank line inside kept", "A\r\n\r\nB", {"A", "", "B"}},
    {"blank lines around removed", "\r\n  \r\nA\r\n\r\n \r\n", {"A"}},
    {"trailing blanks go, leading stay", "A   \r\n  B  ", {"A", "  B"}},
    {"colours removed", "\x1b[1;33mRED\x1b[0m text\x1b[m", {"RED text"}},
    {"cursor forward leaves blanks", "A\x1b[3CB\x1b[CC", {"A   B C"}},
    {"other cursor moves removed", "A\x1b[2AB\x1b[10;20HC\x1b[2J", {"ABC"}},
    {"two-byte escape removed", "A\x1b" "7B\x1b" "cC", {"ABC"}},
    {"escape cut off at the end", "A\x1b[12", {"A"}},
    {"line end inside an escape ends it", "A\x1b[1\r\nB", {"A", "B"}},
    {"lone escape at the end", "A\x1b", {"A"}},
    {"SAUCE after end of file", "Text\r\n\x1a" + Sauce(), {"Text"}},
    {"SAUCE without end of file", "Text\r\n" + Sauce(), {"Text"}},
    {"SAUCE with a comment block", "Text" + ("COMNT" + std::string(64, 'c')) + Sauce(1),
     {"Text"}},
    {"end of file ends the text", "A\x1a" "B\r\nC", {"A"}},
    {"control bytes dropped", std::string("A\x01\x07" "B\0C\x7f", 7), {"ABC\x7f"}},
    {"tab becomes a blank", "A\tB", {"A B"}},
    {"code page bytes kept", "\xb0\xb1\xdb caf\x82 \x9b", {"\xb0\xb1\xdb caf\x82 \x9b"}},
    {"nothing", "", {}},
    {"only blanks and controls", " \x01\r\n\t\r\n\x1b[0m", {}},
    {"short text like a SAUCE", "SAUCE00", {"SAUCE00"}},
};

class DizTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(DizTextTest, MakesDescriptionLines) {
  EXPECT_EQ(DizDescriptionLines(GetParam().Bytes), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DizTextTest, testing::ValuesIn(kCases), CaseName());

}  // namespace
