/*
 * Checks how a file name and its description lines become listing lines, by running a table of
 * cases through one parameterised test.
 */
#include "check/suggested_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"

namespace {

struct SuggestionCase {
  const char* title;
  std::string Name;
  std::vector<std::string> Description;
  std::vector<std::string> Lines;
};

// A name is filled up to 12 characters and one more blank precedes the text, so the 8 characters
// of GAME.ZIP are followed by 5 blanks. Without a description nothing is padded.
const SuggestionCase kCases[] = {
    {"no description", "README.TXT", {}, {"README.TXT"}},
    {"short name padded to 12", "GAME.ZIP", {"A game"}, {"GAME.ZIP     A game"}},
    {"full name", "TFILE113.ZIP", {"Tivok File"}, {"TFILE113.ZIP Tivok File"}},
    {"longer name", "LONGNAME.TEXT", {"Long"}, {"LONGNAME.TEXT Long"}},
    {"further lines as plus lines", "A.ZIP", {"One", "", "  Three"},
     {"A.ZIP        One", "+", "+  Three"}},
    {"code page bytes kept", "CAF\x82.ZIP", {"\xb0 caf\x82"}, {"CAF\x82.ZIP     \xb0 caf\x82"}},
};

class SuggestedLineTest : public testing::TestWithParam<SuggestionCase> {};

TEST_P(SuggestedLineTest, MakesListingLines) {
  EXPECT_EQ(SuggestedListingLines(GetParam().Name, GetParam().Description), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuggestedLineTest, testing::ValuesIn(kCases), CaseName());

}  // namespace
