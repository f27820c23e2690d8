#include "listing/description_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string A(size_t count) { return std::string(count, 'a'); }
std::string B(size_t count) { return std::string(count, 'b'); }

struct WrapCase {
  const char* what;
  std::string text;
  uint8_t width;
  std::vector<std::string> lines;
};

TEST(WrapDescription, BreaksAtBlanksAsTheRulesSay) {
  const WrapCase cases[] = {
      // Line 1 takes its first word behind a blank that counts in the test.
      {"line 1 holds width - 1", "aaaa bbbb cc", 10, {"aaaa bbbb", "cc"}},
      {"runs of blanks vanish", "aaaa bbbb  cc", 10, {"aaaa bbbb", "cc"}},
      {"word of the width opens line 2", "aaaa bbbbbbbbbb", 10, {"aaaa", "bbbbbbbbbb"}},
      // An empty piece is an item after the words; a full line makes it
      // open a last, empty line.
      {"doubled blank", "aaaa  bbbbbbbbbb", 10, {"aaaa", "bbbbbbbbbb", ""}},
      {"leading blank", " aaaa bbbbbbbbbb", 10, {"aaaa", "bbbbbbbbbb", ""}},
      {"trailing blank", "aaaa bbbbbbbbbb ", 10, {"aaaa", "bbbbbbbbbb", ""}},
      {"empty items fill a line that has room", "aaaa bbbb   cc", 10, {"aaaa bbbb", "cc"}},
      {"first word of width - 1", "aaaaaaaaa bb", 10, {"aaaaaaaaa", "bb"}},
      {"first word of the width", "aaaaaaaaaa bb", 10, {"", "aaaaaaaaaa", "bb"}},
      {"first word over the width", "aaaaaaaaaaa bb", 10, {"", "aaaaaaaaaaa", "bb"}},
      {"blanks only", "    ", 10, {""}},
      {"empty text", "", 10, {""}},
      {"a tab belongs to its word", "aaaa\tbbbb cc", 10, {"aaaa\tbbbb", "cc"}},
      // Width 52: every word is kept. " " + 47 a = 48, + " bcd" = 52, which
      // is not over 52; "ef" would make 55.
      {"47 a, bcd, ef", A(47) + " bcd ef", 52, {A(47) + " bcd", "ef"}},
      // " " + 49 a = 50, + " b" = 52; "cd" would make 55.
      {"49 a, b, cd", A(49) + " b cd", 52, {A(49) + " b", "cd"}},
      // A line opened by a break holds the full width, past 50.
      {"line 2 of 52", A(51) + " " + B(26) + " " + std::string(25, 'c'), 52,
       {A(51), B(26) + " " + std::string(25, 'c')}},
      {"line 2 of 51", A(50) + " " + B(30) + " " + std::string(20, 'c'), 51,
       {A(50), B(30) + " " + std::string(20, 'c')}},
      // A word longer than the width stands whole on a line of its own.
      {"long word kept whole", "x " + B(60) + " y", 52, {"x", B(60), "y"}},
      {"long first word", B(70), 52, {"", B(70)}},
      // Width 0: nothing fits, so every item opens a line.
      {"width 0", "ab cd", 0, {"", "ab", "cd"}},
  };
  // Into lines kept from the case before, and from longer text first.
  std::vector<std::string> reused(5, "left over");
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WrapDescription(c.text, c.width), c.lines);
    size_t count = WrapDescriptionInto(c.text, c.width, reused);
    EXPECT_EQ(std::vector<std::string>(reused.begin(), reused.begin() + count), c.lines);
  }
}

// More than 6 lines and more than 50 items: nothing is dropped.
TEST(WrapDescription, KeepsEveryWordOfALongText) {
  std::vector<std::string> words;
  std::string text;
  for (int i = 0; i < 200; ++i) {
    words.push_back(std::string(static_cast<size_t>(1 + i % 9), static_cast<char>('a' + i % 26)));
    text += (i ? " " : "") + words.back();
  }
  for (uint8_t width : {uint8_t{10}, uint8_t{33}, uint8_t{52}}) {
    SCOPED_TRACE(static_cast<int>(width));
    std::vector<std::string> lines = WrapDescription(text, width);
    ASSERT_GT(lines.size(), 6u);

    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      EXPECT_LE(line.size(), i == 0 ? width - 1u : width) << "line " << i + 1;
      ASSERT_FALSE(line.empty()) << "line " << i + 1;
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
      if (i + 1 < lines.size()) {
        // The break was needed: the next line's first word did not fit.
        size_t nextWord = lines[i + 1].find(' ');
        if (nextWord == std::string::npos) nextWord = lines[i + 1].size();
        size_t lead = i == 0 ? 1 : 0;
        EXPECT_GT(lead + line.size() + 1 + nextWord, width) << "line " << i + 1;
      }
      joined += (i ? " " : "") + line;
    }
    EXPECT_EQ(joined, text);
  }
}

}  // namespace
