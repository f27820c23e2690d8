/*
 * Runs ProcessArea on small area listings and compares the complete text of ALLFILES and NEWFILES,
 * and often the run's totals, with what is expected. The fixture board supplies the run and the
 * files on disk, and Area writes a listing and builds the record that points at it. ProcessArea
 * appends, so a test with several areas expects their sections one after another in call order. No
 * test sets the cut-off date: files of February 1995 come out as new, those of 1994 and before as
 * old.
 */
#include "listing/listing_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/listing_fixture.h"
#include "support/board.h"

namespace {

// Unsigned 64-bit, so that products such as 5 * kGiB do not overflow an int.
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
// The width of the columns before a description: 16 for name and padding, 2 for "5K", a space, 8
// for the date and a space make 28. A "+" line is indented to that column.
const std::string kIndent(28, ' ');

// GoogleTest builds a new object for each test, so listings and totals start afresh every time.
struct AreaTest : ::testing::Test {
  ListingFixture board;

  // Writes the listing file as a side effect, so two areas in one test need different listing
  // names. All areas share the one download directory, which lets any of them list any file added
  // to the board.
  FileArea Area(const std::string& name, const std::string& listing,
                const std::vector<std::string>& lines) {
    board.AddText(listing, CrLf(lines));
    FileArea area;
    area.Name = name;
    area.ListPath = board.dir.At(listing);
    area.FilePath = board.filePath;
    return area;
  }
};

// A leading ";" or "!" is removed, while "|" stays in the output. "_etag_" lines vanish in either
// case, but "_ETAG" without its closing underscore is taken for a file name and comes out as
// offline. Offline entries count as files but add no bytes: the total is 5 files and 5220 + 2048 +
// 1024 = 8292 bytes, which truncates to 8 KBytes.
TEST_F(AreaTest, SectionOfEachKindOfLine) {
  board.AddFile("GAME.ZIP", 5 * 1024 + 100, 1995, 2, 1);
  board.AddFile("OLD.ZIP", 2048, 1994, 3, 4);
  board.AddFile("NEW2.ZIP", 1024, 1995, 2, 2);
  FileArea area = Area("Games", "GAMES.LST",
                       {"; The games area", "GAME.ZIP A game", "+ with a sequel", "",
                        "OLD.ZIP An old one", "!After the old one", "_etag_ dropped",
                        "_ETAG_", "_ETAG", "GONE.ZIP Missing", "|=== ruler",
                        "NEW2.ZIP Second new", ";after the second"});
  ProcessArea(board.run, 4, area);
  EXPECT_EQ(board.AllFiles(),
            AreaBox(4, "Games") + CrLf({" The games area",
                                        "GAME.ZIP        5K 01-02-95 A game",
                                        kIndent + " with a sequel",
                                        "",
                                        "OLD.ZIP         2K 04-03-94 An old one",
                                        "After the old one",
                                        "_ETAG          *OFFLINE*    ",
                                        "GONE.ZIP       *OFFLINE*    Missing",
                                        "|=== ruler",
                                        "NEW2.ZIP        1K 02-02-95 Second new",
                                        "after the second",
                                        "",
                                        "Totals for this area: 8 KBytes in 5 files."}));
  // Lines reach this listing only when they belong to a new entry, so the heading, the line after
  // OLD.ZIP and the ruler after GONE.ZIP are left out, and so is the blank line. The sum is 5220 +
  // 1024 = 6244 bytes, or 6. The totals line says "Kbytes" here and "KBytes" in the full listing,
  // and both spellings are compared exactly.
  EXPECT_EQ(board.NewFiles(),
            AreaBox(4, "Games") + CrLf({"GAME.ZIP        5K 01-02-95 A game",
                                        kIndent + " with a sequel",
                                        "NEW2.ZIP        1K 02-02-95 Second new",
                                        "after the second",
                                        "",
                                        "Totals for this area: 6 Kbytes in 2 new files."}));
  EXPECT_EQ(board.run.Totals.TotalFiles, 5);
  EXPECT_EQ(board.run.Totals.TotalKBytes, 8);
  EXPECT_EQ(board.run.Totals.TotalNewFiles, 2);
  EXPECT_EQ(board.run.Totals.TotalNewKBytes, 6);
}

TEST_F(AreaTest, EmptyListingFile) {
  ProcessArea(board.run, 12, Area("Nothing here", "EMPTY.LST", {}));
  EXPECT_EQ(board.AllFiles(), AreaBox(12, "Nothing here") +
                                  CrLf({"", "Totals for this area: 0 KBytes in 0 files."}));
  // Without a new entry not even the box is written.
  EXPECT_EQ(board.NewFiles(), "");
}

// The area listing passed its check but is gone now: box and zero totals.
TEST_F(AreaTest, VanishedListingFile) {
  FileArea area = Area("Gone", "GONE.LST", {"GAME.ZIP A game"});
  // OTHER.LST was never written, so the open fails although GONE.LST is still there with its
  // entry.
  area.ListPath = board.dir.At("OTHER.LST");
  ProcessArea(board.run, 2, area);
  EXPECT_EQ(board.AllFiles(),
            AreaBox(2, "Gone") + CrLf({"", "Totals for this area: 0 KBytes in 0 files."}));
}

// With the setting on, a mark or a file name is recognised behind leading spaces, and trailing
// spaces go too. Spaces after the "+" are text and stay: "   +  two words  " becomes the indent
// and "  two words". A line of spaces alone becomes an empty line.
TEST_F(AreaTest, StripLeadingSpacesOn) {
  board.run.Settings.StripLeadingSpaces = true;
  board.AddFile("GAME.ZIP", 1024, 1994, 1, 1);
  ProcessArea(board.run, 1, Area("Games", "GAMES.LST",
                                 {"   +  two words  ", "  _ETAG_ gone", "    ",
                                  "    GAME.ZIP   A game  ", "  | ruler "}));
  EXPECT_EQ(board.AllFiles(),
            AreaBox(1, "Games") + CrLf({kIndent + "  two words", "",
                                        "GAME.ZIP        1K 01-01-94 A game", "| ruler", "",
                                        "Totals for this area: 1 KBytes in 1 files."}));
}

// With the setting off, a mark counts only in the first column. Lines that begin with a space are
// copied unchanged and are not taken for entries, hence 0 files, and trailing spaces are kept even
// on a real "+" line.
TEST_F(AreaTest, StripLeadingSpacesOff) {
  ProcessArea(board.run, 1, Area("Games", "GAMES.LST",
                                 {"   +  two words  ", "  _ETAG_ gone", "    ", "+  x  "}));
  EXPECT_EQ(board.AllFiles(),
            AreaBox(1, "Games") + CrLf({"   +  two words  ", "  _ETAG_ gone", "    ",
                                        kIndent + "  x  ", "",
                                        "Totals for this area: 0 KBytes in 0 files."}));
}

// The mark counts towards the limit, so "|" and 254 of the 299 letters remain. The 45 letters cut
// off must not turn up as a line of their own before "next".
TEST_F(AreaTest, LongLineKeepsItsFirst255Characters) {
  ProcessArea(board.run, 1, Area("Games", "GAMES.LST", {"|" + std::string(299, 'x'), "!next"}));
  EXPECT_EQ(board.AllFiles(),
            AreaBox(1, "Games") + CrLf({"|" + std::string(254, 'x'), "next", "",
                                        "Totals for this area: 0 KBytes in 0 files."}));
}

// Kilobytes are summed per area, each truncated; a new-files section comes
// only with an area that has a new entry, and the box is written anew for
// each such area.
TEST_F(AreaTest, TotalsOverSeveralAreas) {
  board.AddFile("ONE.ZIP", 1000, 1995, 2, 1);
  board.AddFile("TWO.ZIP", 1000, 1995, 2, 1);
  board.AddFile("OLD.ZIP", 1000, 1990, 2, 1);
  ProcessArea(board.run, 1, Area("First", "ONE.LST", {"ONE.ZIP One", "+ more"}));
  // The "+ before" line comes ahead of this area's first entry. The area before it ended in a new
  // entry, and that state must not carry over, or the line would show up among the new files.
  ProcessArea(board.run, 2, Area("Second", "TWO.LST", {"+ before", "TWO.ZIP Two"}));
  ProcessArea(board.run, 5, Area("Third", "OLD.LST", {"OLD.ZIP Old", "+ more"}));
  std::string totals = "Totals for this area: 0 KBytes in 1 files.";
  EXPECT_EQ(board.AllFiles(),
            AreaBox(1, "First") +
                CrLf({"ONE.ZIP         0K 01-02-95 One", kIndent + " more", "", totals}) +
                AreaBox(2, "Second") +
                CrLf({kIndent + " before", "TWO.ZIP         0K 01-02-95 Two", "", totals}) +
                AreaBox(5, "Third") +
                CrLf({"OLD.ZIP         0K 01-02-90 Old", kIndent + " more", "", totals}));
  std::string newTotals = "Totals for this area: 0 Kbytes in 1 new files.";
  // The third area has no section here, because its only file is from 1990.
  EXPECT_EQ(board.NewFiles(),
            AreaBox(1, "First") +
                CrLf({"ONE.ZIP         0K 01-02-95 One", kIndent + " more", "", newTotals}) +
                AreaBox(2, "Second") + CrLf({"TWO.ZIP         0K 01-02-95 Two", "", newTotals}));
  EXPECT_EQ(board.run.Totals.TotalFiles, 3);
  // The three files hold 3000 bytes, which would be 2 KBytes if bytes were summed over the whole
  // run. Each area's 1000 bytes truncate to 0 first, so the run's total is 0.
  EXPECT_EQ(board.run.Totals.TotalKBytes, 0);
  EXPECT_EQ(board.run.Totals.TotalNewFiles, 2);
  EXPECT_EQ(board.run.Totals.TotalNewKBytes, 0);
}

// Sums past 2,147,483,647 bytes are counted in full (sparse files).
TEST_F(AreaTest, ByteSumsPast32Bits) {
  // Each half is 1,610,612,736 bytes and fits 31 bits, but the two together make 3,221,225,472,
  // which is 3145728 KBytes. This catches a sum that is kept too narrow.
  board.AddFile("HALF1.ISO", 3 * kGiB / 2, 1995, 2, 1);
  board.AddFile("HALF2.ISO", 3 * kGiB / 2, 1995, 2, 1);
  // At 5,368,709,120 bytes this single size already exceeds an unsigned 32-bit number. Its 1994
  // date keeps it out of the new files.
  board.AddFile("HUGE.ISO", 5 * kGiB, 1994, 2, 1);
  ProcessArea(board.run, 1, Area("Images", "ISO.LST", {"HALF1.ISO One", "HALF2.ISO Two"}));
  ProcessArea(board.run, 2, Area("Old images", "OLD.LST", {"HUGE.ISO Old"}));
  EXPECT_EQ(board.AllFiles(),
            AreaBox(1, "Images") +
                CrLf({"HALF1.ISO   1572864K 01-02-95 One", "HALF2.ISO   1572864K 01-02-95 Two",
                      "", "Totals for this area: 3145728 KBytes in 2 files."}) +
                AreaBox(2, "Old images") +
                CrLf({"HUGE.ISO    5242880K 01-02-94 Old", "",
                      "Totals for this area: 5242880 KBytes in 1 files."}));
  EXPECT_EQ(board.NewFiles(),
            AreaBox(1, "Images") +
                CrLf({"HALF1.ISO   1572864K 01-02-95 One", "HALF2.ISO   1572864K 01-02-95 Two",
                      "", "Totals for this area: 3145728 Kbytes in 2 new files."}));
  // The run's totals add up the areas' kilobytes, 8388608 in all.
  EXPECT_EQ(board.run.Totals.TotalKBytes, 3145728 + 5242880);
  EXPECT_EQ(board.run.Totals.TotalNewKBytes, 3145728);
  EXPECT_EQ(board.run.Totals.TotalFiles, 3);
}

// A plain TEST with its own board, because the fixture class builds its board with the default
// argument and so cannot leave out the new-files listing.
TEST(AreaSection, WithoutNewFilesListing) {
  ListingFixture board(false);
  board.AddFile("GAME.ZIP", 4096, 1995, 2, 1);
  board.AddText("GAMES.LST", CrLf({"GAME.ZIP New", "+ more"}));
  FileArea area;
  area.Name = "Games";
  area.ListPath = board.dir.At("GAMES.LST");
  area.FilePath = board.filePath;
  ProcessArea(board.run, 3, area);
  EXPECT_EQ(board.AllFiles(),
            AreaBox(3, "Games") + CrLf({"GAME.ZIP        4K 01-02-95 New", kIndent + " more", "",
                                        "Totals for this area: 4 KBytes in 1 files."}));
  // No file may be created, yet the entry still counts as new in the totals below, so counting
  // must not depend on the listing being written.
  EXPECT_FALSE(PathExists(board.dir.At("NEWFILES.TXT")));
  EXPECT_EQ(board.run.Totals.TotalNewFiles, 1);
  EXPECT_EQ(board.run.Totals.TotalNewKBytes, 4);
}

}  // namespace
