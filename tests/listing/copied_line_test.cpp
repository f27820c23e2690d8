#include "listing/copied_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/description_wrap.h"

namespace {

// "ü" is one CP437 byte (81) for two of UTF-8; "€" three ("EUR") for three.
TEST(CopiedLineTest, EachShownByteKnowsItsCharacter) {
  MappedText text = MapUtf8Text("\xC3\xBC" "a\xE2\x82\xAC" "b", DefaultCodePage());
  EXPECT_EQ(text.Shown, "\x81" "aEURb");
  EXPECT_EQ(text.From, (std::vector<uint32_t>{0, 2, 3, 3, 3, 6}));
}

// A line cut inside a character: the listing shows "?" for each byte of
// it, the copy drops it.
TEST(CopiedLineTest, CharacterCutInTwoIsLeftOutOfTheCopy) {
  MappedText text = MapUtf8Text("K\xC3\xA4se \xE2\x82", DefaultCodePage());
  CopiedLine line;
  AddTextPart(line, text, 0, text.Shown.size());
  EXPECT_EQ(line.Shown, "K\x84se ??");
  EXPECT_EQ(line.Written, "Käse ");
}

// A cut keeps the bytes the listing keeps and, in the copy, every character
// any of them stands for: a cut inside "EUR" keeps the whole "€".
TEST(CopiedLineTest, CutKeepsWhatTheListingKeeps) {
  struct Case {
    size_t Capacity;
    std::string Shown, Written;
  };
  const Case cases[] = {
      {20, "ab \x81" "aEURb", "ab üa€b"},  // no cut
      {2, "ab", "ab"},                  // in the program's own text
      {3, "ab ", "ab "},                // at a part's start
      {4, "ab \x81", "ab ü"},
      {6, "ab \x81" "aE", "ab üa€"},  // inside the euro sign's stand-in
      {8, "ab \x81" "aEUR", "ab üa€"},
  };
  MappedText text = MapUtf8Text("\xC3\xBC" "a\xE2\x82\xAC" "b", DefaultCodePage());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Capacity);
    CopiedLine line;
    AddOwnText(line, "ab ");
    AddTextPart(line, text, 0, text.Shown.size());
    CutCopiedLine(line, c.Capacity);
    EXPECT_EQ(line.Shown, c.Shown);
    EXPECT_EQ(line.Written, c.Written);
  }
}

// The wrapped lines of the shown text, each made again of the words as
// written: doubled blanks fall away as they do in the listing.
TEST(CopiedLineTest, WrappedLinesTakeTheirWordsAsWritten) {
  MappedText text =
      MapUtf8Text("Gr\xC3\xBC\xC3\x9F" "e  aus \xE2\x82\xAC K\xC3\xB6ln ", DefaultCodePage());
  std::vector<std::string> wrapped = WrapDescription(text.Shown, 10);
  // " Grüße aus" is 10 wide; "EUR" starts the next line.
  ASSERT_EQ(wrapped, (std::vector<std::string>{"Gr\x81\xE1" "e aus", "EUR K\x94ln"}));
  std::vector<std::string> copied;
  size_t cursor = 0;
  for (const std::string& shown : wrapped) {
    CopiedLine line;
    AddWrappedLine(line, text, shown, cursor);
    EXPECT_EQ(line.Shown, shown);
    copied.push_back(line.Written);
  }
  EXPECT_EQ(copied, (std::vector<std::string>{"Grüße aus", "€ Köln"}));
}

}  // namespace
