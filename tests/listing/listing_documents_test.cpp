/*
 * Checks the parts of a listing that surround its entries: the preamble with an optional header
 * text, the box at the head of an area, the totals of the area, and the summary with an optional
 * footer. Preamble and summary take the whole run and write to both listings, or to one when the
 * run has no new-files listing; box and totals go to the single OutputFile handed to them. The
 * tests accordingly use either a ListingFixture or a bare file that is created, written, committed
 * and then read back.
 */
#include "listing/listing_documents.h"

#include <gtest/gtest.h>

#include <string>

#include "listing/listing_fixture.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace {

// CP437 bytes of a double-line box, 1 + 76 + 1 = 78 wide. The name line between the borders has 12
// bytes of prefix and 11 of suffix, which leaves 55 for the name field.
const std::string kTopBorder = "\xC9" + std::string(76, '\xCD') + "\xBB";
const std::string kBottomBorder = "\xC8" + std::string(76, '\xCD') + "\xBC";
const std::string kNamePrefix = "\xBA -==\xF0\xF0\xF0==- ";
const std::string kNameSuffix = "-==\xF0\xF0\xF0==- \xBA";

// Screen rows are counted from 1, Cells from 0, hence the - 1; row 0 must not be asked for.
std::string ScreenRow(const Console& console, int row) {
  std::string text;
  for (const ScreenCell& cell : console.Cells[row - 1]) text += static_cast<char>(cell.Ch);
  return text;
}

TEST(DateText, DayMonthDateAndTime) {
  struct Row {
    ClockReading now;
    const char* text;
  };
  // The fourth figure of a reading is the weekday, with Sunday as 0; the seconds are not shown.
  // Text over 37 characters is cut, so the year 10000 costs the last digit of the minutes.
  const Row rows[] = {
      {{1997, 3, 7, 5, 14, 5, 33}, "Friday March 07, 1997 at 14:05"},
      {{1997, 6, 2, 1, 8, 5, 0}, "Monday June 02, 1997 at 08:05"},
      {{2000, 12, 31, 0, 0, 0, 0}, "Sunday December 31, 2000 at 00:00"},
      {{1998, 1, 10, 6, 10, 30, 0}, "Saturday January 10, 1998 at 10:30"},
      // The longest four-digit form fills the 37 characters exactly.
      {{2037, 9, 30, 3, 23, 59, 0}, "Wednesday September 30, 2037 at 23:59"},
      {{10000, 9, 30, 3, 23, 59, 0}, "Wednesday September 30, 10000 at 23:5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(DateText(row.now), row.text);
  }
}

// A fixed clock makes the creation line predictable; NewDays is the number named in the new-files
// preamble.
struct DocumentTest : ::testing::Test {
  ListingFixture board;
  DocumentTest() {
    board.run.Now = ClockReading{1997, 3, 7, 5, 14, 5, 0};
    board.run.Settings.NewDays = 1;
  }
};

const std::string kCreated = "Created by Tivok File 1.13 on Friday March 07, 1997 at 14:05";

TEST_F(DocumentTest, PreambleOfBothListings) {
  WriteListingPreamble(board.run);
  EXPECT_EQ(board.AllFiles(), CrLf({kCreated, ""}));
  EXPECT_EQ(board.NewFiles(), CrLf({kCreated, "Newfiles listing for the last 1 days.", ""}));
}

TEST(ListingPreamble, WithoutNewFilesOnlyTheAllFilesListing) {
  ListingFixture board(false);
  board.run.Now = ClockReading{1997, 6, 2, 1, 8, 5, 0};
  board.run.Settings.NewDays = 30;
  WriteListingPreamble(board.run);
  EXPECT_EQ(board.AllFiles(),
            CrLf({"Created by Tivok File 1.13 on Monday June 02, 1997 at 08:05", ""}));
  EXPECT_FALSE(PathExists(board.dir.At("NEWFILES.TXT")));
}

// Header bytes go over as they are, trailing blanks and bytes above 7F included, and one empty
// line is added after the last header line.
TEST_F(DocumentTest, HeaderIsCopiedIntoBothListings) {
  board.AddText("HEADER.TXT", "Welcome\r\n\r\n\xB0\xB1\xB2 to the board  \r\n");
  board.run.Settings.UseHeader = true;
  board.run.Settings.HeaderName = board.dir.At("HEADER.TXT");
  WriteListingPreamble(board.run);
  EXPECT_EQ(board.AllFiles(), CrLf({kCreated, "", "Welcome", "", "\xB0\xB1\xB2 to the board  ", ""}));
  EXPECT_EQ(board.NewFiles(), CrLf({kCreated, "Newfiles listing for the last 1 days.", "",
                                    "Welcome", "", "\xB0\xB1\xB2 to the board  ", ""}));
}

// The closing empty line is written even when there are no header lines, hence two empty lines in
// a row.
TEST_F(DocumentTest, EmptyHeaderAddsOneEmptyLine) {
  board.AddText("HEADER.TXT", "");
  board.run.Settings.UseHeader = true;
  board.run.Settings.HeaderName = board.dir.At("HEADER.TXT");
  WriteListingPreamble(board.run);
  EXPECT_EQ(board.AllFiles(), CrLf({kCreated, "", ""}));
  EXPECT_EQ(board.NewFiles(), CrLf({kCreated, "Newfiles listing for the last 1 days.", "", ""}));
}

// The header was found at start-up; gone since, it reads as empty.
TEST_F(DocumentTest, VanishedHeaderReadsAsEmpty) {
  board.run.Settings.UseHeader = true;
  board.run.Settings.HeaderName = board.dir.At("GONE.TXT");
  WriteListingPreamble(board.run);
  EXPECT_EQ(board.AllFiles(), CrLf({kCreated, "", ""}));
}

TEST(AreaHeader, BoxBytes) {
  TempDir dir;
  FileSystem fs;
  OutputFile listing;
  ASSERT_TRUE(CreateOutputFile(fs, dir.At("BOX.TXT"), listing));
  WriteAreaHeader(listing, 7, "Games", DefaultCodePage());
  // 32767 is the largest signed 16-bit number. The empty name gives 54 div 2 = 27 blanks before it
  // and 28 after, 55 in all.
  WriteAreaHeader(listing, 32767, "", DefaultCodePage());
  ASSERT_TRUE(CommitOutputFile(listing));
  // "Games": (54 - 5) div 2 = 24 blanks before it, 26 after it.
  std::string games = kNamePrefix + std::string(24, ' ') + "Games" + std::string(26, ' ') + kNameSuffix;
  EXPECT_EQ(games.size(), 78u);
  EXPECT_EQ(ReadFile(dir.At("BOX.TXT")),
            CrLf({"", kTopBorder, games, kBottomBorder, "Areanumber: 7", "",
                  "", kTopBorder, kNamePrefix + std::string(55, ' ') + kNameSuffix, kBottomBorder,
                  "Areanumber: 32767", ""}));
}

// In another code page the box keeps the characters the page has; those
// it lacks become fixed stand-ins: "=" for the double line and for the
// "identical to" sign, "|" and "+" for the sides and corners.
TEST(AreaHeader, BoxInTheAreasCodePage) {
  const struct {
    uint16_t page;
    std::string top, bottom, left, right, mark;
  } cases[] = {
      {866, "\xC9" + std::string(76, '\xCD') + "\xBB", "\xC8" + std::string(76, '\xCD') + "\xBC",
       "\xBA", "\xBA", "-=======- "},
      {850, "\xC9" + std::string(76, '\xCD') + "\xBB", "\xC8" + std::string(76, '\xCD') + "\xBC",
       "\xBA", "\xBA", "-=======- "},
      {1251, "+" + std::string(76, '=') + "+", "+" + std::string(76, '=') + "+", "|", "|",
       "-=======- "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    CodePage page;
    std::string problem;
    ASSERT_TRUE(LoadCodePage(c.page, page, problem)) << problem;
    TempDir dir;
    FileSystem fs;
    OutputFile listing;
    ASSERT_TRUE(CreateOutputFile(fs, dir.At("BOX.TXT"), listing));
    WriteAreaHeader(listing, 2, "A", page);
    ASSERT_TRUE(CommitOutputFile(listing));
    // The mark ends in a blank, so it serves unchanged on both sides. One letter gets (54 - 1) div
    // 2 = 26 blanks before it and 28 after: 26 + 1 + 28 = 55.
    std::string name = c.left + " " + c.mark + std::string(26, ' ') + "A" + std::string(28, ' ') +
                       c.mark + c.right;
    EXPECT_EQ(ReadFile(dir.At("BOX.TXT")),
              CrLf({"", c.top, name, c.bottom, "Areanumber: 2", ""}));
  }
}

TEST(AreaHeader, NameLineWidth) {
  struct Row {
    std::string name;
    std::string field;
    size_t width;
  };
  std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Names are cut at 54 letters. Up to 53, the field is padded to 55 and the line has 78 places;
  // from 54 on, the field is the 54 letters alone and the line has 77. With 52 letters, (54 - 52)
  // div 2 = 1 blank goes before and 2 after.
  const Row rows[] = {
      {letters.substr(0, 60), letters.substr(0, 54), 77},
      {letters.substr(0, 54), letters.substr(0, 54), 77},
      {letters.substr(0, 53), letters.substr(0, 53) + "  ", 78},
      {letters.substr(0, 52), " " + letters.substr(0, 52) + "  ", 78},
      {"A", std::string(26, ' ') + "A" + std::string(28, ' '), 78},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    FileSystem fs;
    OutputFile listing;
    ASSERT_TRUE(CreateOutputFile(fs, dir.At("BOX.TXT"), listing));
    WriteAreaHeader(listing, 1, row.name, DefaultCodePage());
    ASSERT_TRUE(CommitOutputFile(listing));
    std::string nameLine = kNamePrefix + row.field + kNameSuffix;
    EXPECT_EQ(nameLine.size(), row.width);
    EXPECT_EQ(ReadFile(dir.At("BOX.TXT")),
              CrLf({"", kTopBorder, nameLine, kBottomBorder, "Areanumber: 1", ""}));
  }
}

TEST(AreaTotals, BothWordings) {
  TempDir dir;
  FileSystem fs;
  OutputFile listing;
  ASSERT_TRUE(CreateOutputFile(fs, dir.At("TOTALS.TXT"), listing));
  // Bytes come in and whole kilobytes go out, rounded down: 1023 gives 0, and 5 * 1024 + 1023
  // gives 5. ListingKind picks the wording, down to "KBytes" in one and "Kbytes" in the other.
  WriteAreaTotals(listing, ListingKind::AllFiles, 1023, 3);
  WriteAreaTotals(listing, ListingKind::AllFiles, 2048, 1);
  WriteAreaTotals(listing, ListingKind::AllFiles, 0, 0);
  WriteAreaTotals(listing, ListingKind::NewFiles, 5 * 1024 + 1023, 2);
  // Past 32 bits every figure is written in full.
  WriteAreaTotals(listing, ListingKind::AllFiles, 6442450944, 3000000000);
  // 4398046511104 div 1024 is 4294967296, one more than an unsigned 32-bit number can hold.
  WriteAreaTotals(listing, ListingKind::NewFiles, 4398046511104, 2147483648);
  ASSERT_TRUE(CommitOutputFile(listing));
  EXPECT_EQ(ReadFile(dir.At("TOTALS.TXT")),
            CrLf({"", "Totals for this area: 0 KBytes in 3 files.",
                  "", "Totals for this area: 2 KBytes in 1 files.",
                  "", "Totals for this area: 0 KBytes in 0 files.",
                  "", "Totals for this area: 5 Kbytes in 2 new files.",
                  "", "Totals for this area: 6291456 KBytes in 3000000000 files.",
                  "", "Totals for this area: 4294967296 Kbytes in 2147483648 new files."}));
}

TEST_F(DocumentTest, SummaryAndFooter) {
  board.AddText("FOOTER.TXT", "Thanks\r\n\r\n-- SysOp\r\n");
  board.run.Settings.UseFooter = true;
  board.run.Settings.FooterName = board.dir.At("FOOTER.TXT");
  // Files and size of all entries, then of the new ones. The sizes are in kilobytes already and
  // are written without division, unlike the byte counts given to WriteAreaTotals.
  board.run.Totals = RunTotals{3000000000, 4294967296, 2, 5};
  WriteListingSummary(board.run);
  std::string all = "This list contains 3000000000 files. They total to 4294967296 Kbytes.";
  std::string fresh = "This list contains 2 new files. They total to 5 Kbytes.";
  EXPECT_EQ(board.AllFiles(), CrLf({"", all, "Thanks", "", "-- SysOp"}));
  EXPECT_EQ(board.NewFiles(), CrLf({"", fresh, "Thanks", "", "-- SysOp"}));
  // The summary lines also go to the screen, rows 8 and 9, and read as filled with blanks to 80
  // columns. The footer is not part of them.
  EXPECT_EQ(ScreenRow(board.run.Screen, 8), all + std::string(80 - all.size(), ' '));
  EXPECT_EQ(ScreenRow(board.run.Screen, 9), fresh + std::string(80 - fresh.size(), ' '));
}

// The totals hold one new file, but without that listing its line is left off the screen as well,
// and row 9 stays blank.
TEST(ListingSummary, WithoutNewFilesOnlyTheAllFilesLine) {
  ListingFixture board(false);
  board.run.Totals = RunTotals{3, 0, 1, 0};
  WriteListingSummary(board.run);
  std::string all = "This list contains 3 files. They total to 0 Kbytes.";
  EXPECT_EQ(board.AllFiles(), CrLf({"", all}));
  EXPECT_EQ(ScreenRow(board.run.Screen, 8), all + std::string(80 - all.size(), ' '));
  EXPECT_EQ(ScreenRow(board.run.Screen, 9), std::string(80, ' '));
}

}  // namespace
