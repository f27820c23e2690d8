/*
 * Checks how one line of a file list becomes an entry: the name is looked up in the download
 * directory, size and date go into fixed columns, and the description is wrapped behind them. The
 * tests put files on disk through ListingFixture, hand lines to WriteFileEntry and compare the
 * listings with literal text. AreaTally gathers counts and bytes over successive calls, so the
 * order of entries within a test matters. CD-ROM areas take a second path, where size and date are
 * read from the line itself unless CdRomRaCompatible is set.
 */
#include "listing/file_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "listing/listing_fixture.h"
#include "support/board.h"

namespace {

constexpr int16_t kArea = 7;
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// GoogleTest builds a new fixture for each test; within a test, listings and tally carry over from
// one Entry call to the next.
struct EntryTest : ::testing::Test {
  ListingFixture board;
  AreaTally tally;

  void Entry(const std::string& line, bool isCdRom = false) {
    WriteFileEntry(board.run, line, board.filePath, isCdRom, kArea, "Games", tally);
  }
};

// The size is shown in whole kilobytes, rounded down, while the tally keeps the bytes: 5220 is
// written as 5K and counted as 5220. Name (12), size (6), a blank, date (8) and a blank put the
// description at offset 28, which is also the default indent of wrapped lines.
TEST_F(EntryTest, FoundFileShowsKilobytesAndDate) {
  board.AddFile("GAME.ZIP", 5 * 1024 + 100, 1995, 2, 1);
  Entry("GAME.ZIP A game");
  EXPECT_EQ(board.AllFiles(), CrLf({"GAME.ZIP        5K 01-02-95 A game"}));
  EXPECT_EQ(tally.AreaFiles, 1);
  EXPECT_EQ(tally.AreaBytes, 5 * 1024 + 100);
  EXPECT_TRUE(tally.LastEntryNew);
}

// A missing file still counts as one of the area's files, but adds no bytes and is not new. Three
// blanks, the mark and four blanks fill the 16 places of size and date, so descriptions stay
// aligned.
TEST_F(EntryTest, MissingFileIsOffline) {
  Entry("GONE.ZIP Not here any more");
  EXPECT_EQ(board.AllFiles(), CrLf({"GONE.ZIP       *OFFLINE*    Not here any more"}));
  EXPECT_EQ(board.NewFiles(), "");
  EXPECT_EQ(tally.AreaFiles, 1);
  EXPECT_EQ(tally.AreaBytes, 0);
  EXPECT_EQ(tally.NewFiles, 0);
  EXPECT_FALSE(tally.LastEntryNew);
}

TEST_F(EntryTest, NameAloneEndsWithTheColumnsBlank) {
  board.AddFile("TINY.TXT", 1023, 1990, 6, 30);
  Entry("TINY.TXT");
  EXPECT_EQ(board.AllFiles(), CrLf({"TINY.TXT        0K 30-06-90 "}));
  EXPECT_EQ(tally.AreaBytes, 1023);
}

// Each figure is written in full, also past 2 GiB (sparse files).
TEST_F(EntryTest, SizeColumnOfEachSize) {
  struct Row {
    const char* name;
    uint64_t size;
    const char* line;
  };
  // The size column is 6 wide including the K: 99999K fills it exactly, while 100000K takes 7
  // places and pushes the date one to the right. The rows with 1023 bytes left over show that the
  // remainder is dropped, not rounded.
  const Row rows[] = {
      {"A1023", 1023, "A1023           0K 01-02-95 x"},
      {"A1024", 1024, "A1024           1K 01-02-95 x"},
      {"A5", 5 * 1024 + 100, "A5              5K 01-02-95 x"},
      {"A99999", 99999ull * 1024 + 1023, "A99999      99999K 01-02-95 x"},
      {"A100000", 100000ull * 1024, "A100000     100000K 01-02-95 x"},
      {"A3G", 3 * kGiB, "A3G         3145728K 01-02-95 x"},
      {"A5G", 5 * kGiB + 1, "A5G         5242880K 01-02-95 x"},
      {"ADIR", 0, "ADIR            0K 01-02-95 x"},
  };
  uint64_t sum = 0;
  for (const Row& row : rows) {
    if (std::string(row.name) == "ADIR") {
      // The search takes directories too: a directory is an entry of size 0.
      MakeDirectories(board.dir.At("files/ADIR"));
      SetFileTime(board.dir.At("files/ADIR"), LocalMoment(1995, 2, 1));
      board.Changed();
    } else {
      board.AddFile(row.name, row.size, 1995, 2, 1);
    }
    sum += row.size;
  }
  std::string expected;
  for (const Row& row : rows) {
    Entry(std::string(row.name) + " x");
    expected += CrLf({row.line});
  }
  EXPECT_EQ(board.AllFiles(), expected);
  EXPECT_EQ(tally.AreaBytes, static_cast<int64_t>(sum));
  EXPECT_EQ(tally.NewBytes, static_cast<int64_t>(sum));
  // Guards the test itself: the sum must pass the signed 32-bit limit, which the 3 GiB row alone
  // does, or the checks above would not show that the counters are wider.
  EXPECT_GT(tally.AreaBytes, int64_t{2147483647});
}

// The whole first field is the name: looked up under it and shown whole,
// widening the name column; a 12-character namesake is not that file.
TEST_F(EntryTest, LongNameIsSearchedAndShownWhole) {
  // A search cut to 12 characters would find this file for ABCDEFGHIJKLM and print 2K; the
  // expected mark and the byte sum of 40 * 1024 rule that out. The second file is stored in lower
  // case and asked for in capitals.
  board.AddFile("ABCDEFGHIJKL", 2048, 1994, 12, 24);
  board.AddFile("linux-2.6.tar.gz", 40 * 1024, 1994, 12, 24);
  Entry("ABCDEFGHIJKLM Thirteen");
  Entry("LINUX-2.6.TAR.GZ Sixteen");
  EXPECT_EQ(board.AllFiles(), CrLf({"ABCDEFGHIJKLM   *OFFLINE*    Thirteen",
                                    "LINUX-2.6.TAR.GZ   40K 24-12-94 Sixteen"}));
  EXPECT_EQ(tally.AreaBytes, 40 * 1024);
}

// A name that fills its column and a size column that begins with a figure
// are parted by one blank; shorter names keep their padding alone.
TEST_F(EntryTest, BlankPartsAFullNameFromItsSize) {
  // 20480K fills its 6 places, so behind a 12-character name nothing would part the two without
  // the extra blank. 9999K is padded to 6 and brings its own blank, and SHORT.ISO has 3 of
  // padding, so neither gets another.
  board.AddFile("ASM&DOS1.DOC", 20480ull * 1024, 1995, 2, 1);
  board.AddFile("BIGIMAGE.ISO", 654321ull * 1024, 1995, 2, 1);
  board.AddFile("SHORT.ISO", 654321ull * 1024, 1995, 2, 1);
  board.AddFile("FOURDIGITS.Z", 9999ull * 1024, 1995, 2, 1);
  Entry("ASM&DOS1.DOC Five digits");
  Entry("BIGIMAGE.ISO Six digits");
  Entry("SHORT.ISO Short name");
  Entry("FOURDIGITS.Z Padded");
  EXPECT_EQ(board.AllFiles(), CrLf({"ASM&DOS1.DOC 20480K 01-02-95 Five digits",
                                    "BIGIMAGE.ISO 654321K 01-02-95 Six digits",
                                    "SHORT.ISO   654321K 01-02-95 Short name",
                                    "FOURDIGITS.Z 9999K 01-02-95 Padded"}));
}

// A tab parts the fields like a blank; tabs inside a description stay.
TEST_F(EntryTest, TabPartsTheFields) {
  board.AddFile("KEEN4.ZIP", 1024, 1994, 1, 2);
  Entry("KEEN4.ZIP\tTab after the name\tand inside");
  Entry("KEEN4.ZIP \t \tBlanks and tabs");
  EXPECT_EQ(board.AllFiles(), CrLf({"KEEN4.ZIP       1K 02-01-94 Tab after the name\tand inside",
                                    "KEEN4.ZIP       1K 02-01-94 Blanks and tabs"}));
}

// The listing shows the name as typed in the line, not as found on disk, for wildcards too. The
// tally adds up entries, not distinct files: the same 3 KB file is matched three times and counts
// 9 KB.
TEST_F(EntryTest, FoundUnderAnotherCaseAndByWildcard) {
  board.AddFile("game.zip", 3 * 1024, 1994, 1, 2);
  Entry("GAME.ZIP Same file");
  Entry("G*.ZIP First match");
  Entry("GAM?.Z?P Any one character");
  Entry("X*.ZIP No match");
  EXPECT_EQ(board.AllFiles(), CrLf({"GAME.ZIP        3K 02-01-94 Same file",
                                    "G*.ZIP          3K 02-01-94 First match",
                                    "GAM?.Z?P        3K 02-01-94 Any one character",
                                    "X*.ZIP         *OFFLINE*    No match"}));
  EXPECT_EQ(tally.AreaBytes, 3 * 3 * 1024);
}

// A name holding a separator or a drive would reach outside the download
// directory; it is no file at all.
TEST_F(EntryTest, NameWithSeparatorOrDriveIsOffline) {
  // The targets exist: SUB/GAME.ZIP, a TOP.TXT one level above the files directory, and a GAME.ZIP
  // that would match if the drive were stripped. An offline entry therefore comes from the form of
  // the name, not from a missing file.
  board.AddFile("SUB/GAME.ZIP", 1024, 1995, 2, 1);
  board.AddText("TOP.TXT", "outside");
  board.AddFile("GAME.ZIP", 1024, 1995, 2, 1);
  Entry("SUB\\GAME.ZIP back slash");
  Entry("SUB/GAME.ZIP slash");
  Entry("..\\TOP.TXT parent");
  Entry("C:GAME.ZIP drive");
  EXPECT_EQ(board.AllFiles(), CrLf({"SUB\\GAME.ZIP   *OFFLINE*    back slash",
                                    "SUB/GAME.ZIP   *OFFLINE*    slash",
                                    "..\\TOP.TXT     *OFFLINE*    parent",
                                    "C:GAME.ZIP     *OFFLINE*    drive"}));
  EXPECT_EQ(tally.AreaFiles, 4);
  EXPECT_EQ(tally.AreaBytes, 0);
  EXPECT_EQ(tally.NewFiles, 0);
}

// A search that fails for another reason than a missing file counts as
// offline too. An unreadable directory needs a user that permissions bind.
TEST_F(EntryTest, UnreadableDirectoryIsOffline) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  board.AddFile("GAME.ZIP", 1024, 1995, 2, 1);
  ASSERT_EQ(chmod(board.dir.At("files").c_str(), 0), 0);
  Entry("GAME.ZIP A game");
  // Restored before the checks: with mode 0 this user could neither list nor empty the directory.
  chmod(board.dir.At("files").c_str(), 0755);
  EXPECT_EQ(board.AllFiles(), CrLf({"GAME.ZIP       *OFFLINE*    A game"}));
  EXPECT_EQ(tally.AreaBytes, 0);
}

// New means strictly later than the cut-off. A DOS stamp counts time in steps of 2 seconds, so
// 23:59:58 is the last stamp of a day and midnight the very next one: an equal stamp is old, one
// step later is new.
TEST_F(EntryTest, NewWhenStampedAfterTheCutOff) {
  // The cut-off is the 15th of January 1995, 23:59:58.
  MakeDownloadFile(board.dir.At("files/EQUAL.ZIP"), 1024, LocalMoment(1995, 1, 15, 23, 59, 58));
  MakeDownloadFile(board.dir.At("files/LATER.ZIP"), 2048, LocalMoment(1995, 1, 16, 0, 0, 0));
  board.Changed();
  Entry("EQUAL.ZIP Same stamp");
  EXPECT_FALSE(tally.LastEntryNew);
  Entry("LATER.ZIP One stamp later");
  EXPECT_TRUE(tally.LastEntryNew);
  EXPECT_EQ(tally.AreaFiles, 2);
  EXPECT_EQ(tally.AreaBytes, 3072);
  EXPECT_EQ(tally.NewFiles, 1);
  EXPECT_EQ(tally.NewBytes, 2048);
}

// Stamps from 2044 on have the top bit set: they are compared unsigned.
TEST_F(EntryTest, StampsCompareUnsigned) {
  // A DOS stamp keeps the years since 1980 in its top 7 bits, so 2044 (64) sets bit 31. Compared
  // as signed numbers, the 1995 stamp would be positive and beat the negative cut-off of 2044, and
  // OLD.ZIP would be called new.
  board.AddFile("OLD.ZIP", 1024, 1995, 2, 1);
  board.AddFile("NEW.ZIP", 1024, 2045, 1, 1);
  board.run.Settings.NewerThan = PackDosStamp(2044, 6, 1, 23, 59, 58);
  Entry("OLD.ZIP Before the cut-off");
  EXPECT_FALSE(tally.LastEntryNew);
  Entry("NEW.ZIP After the cut-off");
  EXPECT_TRUE(tally.LastEntryNew);

  // The opposite mix: the cut-off lacks the top bit and the 2045 stamp has it, so a signed
  // comparison would call NEW.ZIP old.
  board.run.Settings.NewerThan = PackDosStamp(2000, 1, 1, 23, 59, 58);
  Entry("NEW.ZIP Far after the cut-off");
  EXPECT_TRUE(tally.LastEntryNew);
  EXPECT_EQ(tally.NewFiles, 2);
  EXPECT_EQ(board.AllFiles(), CrLf({"OLD.ZIP         1K 01-02-95 Before the cut-off",
                                    "NEW.ZIP         1K 01-01-45 After the cut-off",
                                    "NEW.ZIP         1K 01-01-45 Far after the cut-off"}));
}

// The box is held back until an entry turns out to be new. NewHeaderWritten, kept in the run, then
// stops NEW2.ZIP from getting a second box; the missing file between the two neither appears in
// that listing nor resets the flag.
TEST_F(EntryTest, NewFilesBoxStandsBeforeTheFirstNewEntryOnly) {
  board.AddFile("NEW1.ZIP", 1024, 1995, 2, 1);
  board.AddFile("OLD.ZIP", 2048, 1994, 3, 4);
  board.AddFile("NEW2.ZIP", 3072, 1995, 2, 2);
  Entry("OLD.ZIP Old");
  EXPECT_FALSE(board.run.Listings.NewHeaderWritten);
  Entry("NEW1.ZIP First new");
  EXPECT_TRUE(board.run.Listings.NewHeaderWritten);
  Entry("GONE.ZIP Missing");
  Entry("NEW2.ZIP Second new");
  EXPECT_EQ(board.AllFiles(), CrLf({"OLD.ZIP         2K 04-03-94 Old",
                                    "NEW1.ZIP        1K 01-02-95 First new",
                                    "GONE.ZIP       *OFFLINE*    Missing",
                                    "NEW2.ZIP        3K 02-02-95 Second new"}));
  EXPECT_EQ(board.NewFiles(), AreaBox(kArea, "Games") +
                                  CrLf({"NEW1.ZIP        1K 01-02-95 First new",
                                        "NEW2.ZIP        3K 02-02-95 Second new"}));
  EXPECT_EQ(tally.NewFiles, 2);
  EXPECT_EQ(tally.NewBytes, 4096);
}

// Without that listing an entry is still judged and tallied as new, but no box is written and
// NewHeaderWritten stays false.
TEST(FileEntry, WithoutNewFilesListingNewEntriesStillCount) {
  ListingFixture board(false);
  board.AddFile("NEW.ZIP", 4096, 1995, 2, 1);
  AreaTally tally;
  WriteFileEntry(board.run, "NEW.ZIP New", board.filePath, false, kArea, "Games", tally);
  EXPECT_EQ(board.AllFiles(), CrLf({"NEW.ZIP         4K 01-02-95 New"}));
  EXPECT_FALSE(PathExists(board.dir.At("NEWFILES.TXT")));
  EXPECT_FALSE(board.run.Listings.NewHeaderWritten);
  EXPECT_TRUE(tally.LastEntryNew);
  EXPECT_EQ(tally.NewFiles, 1);
  EXPECT_EQ(tally.NewBytes, 4096);
}

// With CdRomRaCompatible set, a CD-ROM area is looked up on disk like other areas, so size and
// offline mark come from there. The file's date lies past the cut-off, yet the CD-ROM flag keeps
// the entry out of the new files.
TEST_F(EntryTest, CdRomAreaLookedUpIsNeverNew) {
  board.run.Settings.CdRomRaCompatible = true;
  board.AddFile("GAME.ZIP", 5 * 1024, 1995, 2, 1);
  Entry("GAME.ZIP A game", true);
  Entry("GONE.ZIP Missing", true);
  EXPECT_EQ(board.AllFiles(), CrLf({"GAME.ZIP        5K 01-02-95 A game",
                                    "GONE.ZIP       *OFFLINE*    Missing"}));
  EXPECT_EQ(board.NewFiles(), "");
  EXPECT_EQ(tally.AreaBytes, 5 * 1024);
  EXPECT_EQ(tally.AreaFiles, 2);
  EXPECT_EQ(tally.NewFiles, 0);
  EXPECT_FALSE(board.run.Listings.NewHeaderWritten);
}

// Size and date come from the line; the disk is not asked.
TEST_F(EntryTest, CdRomListingForm) {
  // If the disk were read, this file would show as 77K instead of the 999 typed in the line.
  board.AddFile("GAME.ZIP", 77 * 1024, 1995, 2, 1);
  struct Row {
    const char* line;
    const char* written;
    int64_t bytes;
  };
  // The name is padded to 12 and the size right-aligned in 10, then date and description follow
  // behind two blanks each. The size is printed as typed and parsed separately for the tally: $3E7
  // is hexadecimal, 3 * 256 + 14 * 16 + 7 = 999, and text that is no number counts 0. Missing
  // fields stay empty, so NONE.ZIP ends after 12 + 10 + 4 = 26 places.
  const Row rows[] = {
      {"GAME.ZIP 999 01-02-95 A game", "GAME.ZIP           999  01-02-95  A game", 999},
      {"GAME.ZIP   999   01-02-95   A game  ", "GAME.ZIP           999  01-02-95  A game", 999},
      {"DISK.ZIP $3E7 1995-02-01 Hex", "DISK.ZIP          $3E7  1995-02-01  Hex", 999},
      // Listed sizes past 2 GiB count in full.
      {"BIG.ZIP 3000000000 01-02-95 Big", "BIG.ZIP     3000000000  01-02-95  Big", 3000000000},
      {"WIDE.ZIP 12345678901 01-02-95", "WIDE.ZIP    12345678901  01-02-95  ", 12345678901},
      {"TEXT.ZIP some 01-02-95 Not a number", "TEXT.ZIP          some  01-02-95  Not a number", 0},
      {"BARE.ZIP 12", "BARE.ZIP            12    ", 12},
      {"NONE.ZIP", "NONE.ZIP                  ", 0},
      // A full name and a full size field are parted by a blank.
      {"CDROMDISK.ZI 1234567890 01-02-95 Ten", "CDROMDISK.ZI 1234567890  01-02-95  Ten",
       1234567890},
      {"CDROMDISK.ZI 123456789 01-02-95 Nine", "CDROMDISK.ZI 123456789  01-02-95  Nine",
       123456789},
      // Tabs part the fields like blanks.
      {"TAB.ZIP\t999\t 01-02-95\tTabbed", "TAB.ZIP            999  01-02-95  Tabbed", 999},
  };
  std::string expected;
  int64_t bytes = 0;
  for (const Row& row : rows) {
    Entry(row.line, true);
    expected += CrLf({row.written});
    bytes += row.bytes;
  }
  EXPECT_EQ(board.AllFiles(), expected);
  EXPECT_EQ(tally.AreaBytes, bytes);
  EXPECT_EQ(tally.AreaFiles, 11);
  EXPECT_EQ(tally.NewFiles, 0);
  EXPECT_FALSE(tally.LastEntryNew);
}

// Listed sizes are typed by hand: a sum past the 64-bit range stops at the
// limit rather than wrapping round to the other sign.
TEST_F(EntryTest, CdRomListedSizesStopAtTheCounterLimits) {
  Entry("BIG.ZIP 9000000000000000000 01-02-95 Huge", true);
  Entry("BIG.ZIP 9000000000000000000 01-02-95 Huge", true);
  EXPECT_EQ(tally.AreaBytes, INT64_MAX);
  // Starting again from zero matters: from INT64_MAX, two entries of -9000000000000000000 would
  // end near -8.8e18 and not reach the lower limit.
  tally = AreaTally{};
  Entry("NEG.ZIP -9000000000000000000 01-02-95 Less than nothing", true);
  Entry("NEG.ZIP -9000000000000000000 01-02-95 Less than nothing", true);
  EXPECT_EQ(tally.AreaBytes, INT64_MIN);
}

TEST_F(EntryTest, DescriptionWrapsOnlyWhenLongerThanTheWidth) {
  board.AddFile("GAME.ZIP", 1024, 1994, 1, 1);
  std::string fits = std::string(40, 'a') + " " + std::string(11, 'b');  // 52
  std::string over = std::string(40, 'a') + " " + std::string(12, 'b');  // 53
  Entry("GAME.ZIP " + fits);
  Entry("GAME.ZIP " + over);
  EXPECT_EQ(board.AllFiles(),
            CrLf({"GAME.ZIP        1K 01-01-94 " + fits,
                  "GAME.ZIP        1K 01-01-94 " + std::string(40, 'a'),
                  std::string(28, ' ') + std::string(12, 'b')}));
}

TEST_F(EntryTest, WrappedLinesGoToBothListingsForANewEntry) {
  board.AddFile("NEW.ZIP", 1024, 1995, 2, 1);
  Entry("NEW.ZIP " + std::string(40, 'a') + " " + std::string(20, 'b'));
  std::string lines = CrLf({"NEW.ZIP         1K 01-02-95 " + std::string(40, 'a'),
                            std::string(28, ' ') + std::string(20, 'b')});
  EXPECT_EQ(board.AllFiles(), lines);
  EXPECT_EQ(board.NewFiles(), AreaBox(kArea, "Games") + lines);
}

// The width is 52 less the counter length and the indent 28 plus it, so the two add up to 80. The
// first line keeps its description at offset 28; the continuation moves to 33.
TEST_F(EntryTest, ContinuationIndentFollowsCounterLength) {
  board.SetCounterLength(5);  // width 47, indent 33
  board.AddFile("GAME.ZIP", 1024, 1994, 1, 1);
  std::string fits = std::string(30, 'a') + " " + std::string(16, 'b');  // 47
  Entry("GAME.ZIP " + fits);
  Entry("GAME.ZIP " + std::string(30, 'a') + " " + std::string(17, 'b'));
  EXPECT_EQ(board.AllFiles(), CrLf({"GAME.ZIP        1K 01-01-94 " + fits,
                                    "GAME.ZIP        1K 01-01-94 " + std::string(30, 'a'),
                                    std::string(33, ' ') + std::string(17, 'b')}));
}

// A first word that does not fit the first line leaves it ending right
// after the size column; the word is kept whole however long it is.
TEST_F(EntryTest, FirstWordTooLongForTheFirstLine) {
  board.AddFile("GAME.ZIP", 1024, 1994, 1, 1);
  Entry("GAME.ZIP " + std::string(60, 'x') + " tail");
  EXPECT_EQ(board.AllFiles(), CrLf({"GAME.ZIP        1K 01-01-94 ",
                                    std::string(28, ' ') + std::string(60, 'x'),
                                    std::string(28, ' ') + "tail"}));
}

// No limit of 6 lines: at width 10 these 14 words take 7.
TEST_F(EntryTest, WrappingKeepsEveryLine) {
  board.SetCounterLength(42);  // width 10, indent 70
  Entry("GONE.ZIP aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn");
  std::string indent(70, ' ');
  EXPECT_EQ(board.AllFiles(),
            CrLf({"GONE.ZIP       *OFFLINE*    aaaa bbbb", indent + "cccc dddd",
                  indent + "eeee ffff", indent + "gggg hhhh", indent + "iiii jjjj",
                  indent + "kkkk llll", indent + "mmmm nnnn"}));
}

// An assembled line is still cut at 255 characters.
TEST_F(EntryTest, AssembledLineIsCutAt255) {
  board.SetCounterLength(53);  // the width wraps round to 255
  // 240 is within the width of 255, so the text is not wrapped; with the 28 places before it the
  // line is 268 long and loses its last 13 characters.
  std::string description(240, 'd');
  Entry("GONE.ZIP " + description);
  std::string line = "GONE.ZIP       *OFFLINE*    " + description;
  EXPECT_EQ(board.AllFiles(), CrLf({line.substr(0, 255)}));
}

}  // namespace
