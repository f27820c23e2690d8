// The real tfile on whole boards built in temporary directories: both
// listings compared byte for byte with what the listing rules give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/board_fixture.h"

namespace {

// Every kind of listing line in two areas, with found, missing and wrapped
// entries; DOS paths in capitals reach the mixed-case host directories.
TEST(ListingsEndToEnd, PlainBoardListsEveryKindOfLine) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.Area("Utilities", "UTILS.LST", "UTILS\\");
  board.config.push_back("INCLUDE 1-2");
  board.Listing("bbs/lists/games.lst",
                CrLf({"| The best games on this board",
                      "",
                      "GAME.ZIP A game",
                      "+ for two players",
                      "GONE.ZIP Not on disk any more",
                      ";A comment line",
                      "!Text line",
                      "_etag_ dropped by the reader",
                      "BIG.ARJ This description is long enough that it has to be wrapped "
                      "onto a second line."}));
  board.Listing("bbs/lists/Utils.Lst", CrLf({"TOOLS.ARJ Handy tools", "README"}));
  board.Download("bbs/Files/Games/game.zip", 5 * 1024 + 100, Feb1995());
  board.Download("bbs/Files/Games/Big.Arj", 300000, Jun2003());
  board.Download("bbs/Files/utils/TOOLS.ARJ", 1024, LocalMoment(2001, 12, 31));
  board.Download("bbs/Files/utils/readme", 1023, Jun2003());

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 5 files. They total to 299 Kbytes.");
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      Box(1, "Games"),
                      {"| The best games on this board",
                       "",
                       "GAME.ZIP    " "    5K 01-02-95 " "A game",
                       kIndent + " for two players",
                       "GONE.ZIP    " "   *OFFLINE*    " "Not on disk any more",
                       "A comment line",
                       "Text line",
                       "BIG.ARJ     " "  292K 09-06-03 "
                       "This description is long enough that it has to be",
                       kIndent + "wrapped onto a second line.",
                       "",
                       "Totals for this area: 298 KBytes in 3 files."},
                      Box(2, "Utilities"),
                      {"TOOLS.ARJ   " "    1K 31-12-01 " "Handy tools",
                       "README      " "    0K 09-06-03 ",
                       "",
                       "Totals for this area: 1 KBytes in 2 files.",
                       "",
                       "This list contains 5 files. They total to 299 Kbytes."}}));
  // No new-files listing without NEWFILES and NEWDAYS, and no stray file.
  EXPECT_EQ(ListDirectory(board.dir.path), "ALLFILES.TXT\nTFILE.CFG\nc\n");
}

// The new-files listing: only entries dated after the cut-off (7 days back
// at 23:59:58), each with the +, ! and ; lines after it, and a box only for
// areas that have one; empty and other lines stay in the all-files listing.
TEST(ListingsEndToEnd, NewFilesListingHoldsTheEntriesOfTheLastDays) {
  Board board;
  board.Area("Fresh", "FRESH.LST", "FRESH");
  board.Area("Archive", "ARCHIVE.LST", "ARCHIVE");
  board.Area("Uploads", "UPLOADS.LST", "UPLOADS");
  board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "INCLUDE 1-3"});
  board.Listing("bbs/lists/fresh.lst", CrLf({"OLD.ZIP Stamped at the cut-off itself",
                                             "+ follows an old entry",
                                             "EDGE.ZIP First minute after the cut-off",
                                             "+ follows a new entry",
                                             ";comment after a new entry",
                                             "!text after a new entry",
                                             "",
                                             "| other line after a new entry",
                                             "GONE.ZIP Missing files are never new",
                                             "+ follows a missing entry",
                                             "TODAY.ZIP Arrived today"}));
  board.Listing("bbs/lists/archive.lst", CrLf({"ANCIENT.ZIP From 1995"}));
  board.Listing("bbs/lists/uploads.lst", CrLf({"UP.ZIP New upload"}));
  // 23:59:59 is stamped 23:59:58, the cut-off itself: not new.
  board.Download("bbs/Files/fresh/old.zip", 2048, LocalMoment(2024, 5, 13, 23, 59, 59));
  board.Download("bbs/Files/fresh/edge.zip", 3072, LocalMoment(2024, 5, 14, 0, 0, 0));
  board.Download("bbs/Files/fresh/today.zip", 10240, LocalMoment(2024, 5, 20, 9, 0));
  board.Download("bbs/Files/archive/ancient.zip", 1000, Feb1995());
  board.Download("bbs/Files/uploads/up.zip", 4608, LocalMoment(2024, 5, 19, 23, 0));

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 6 files. They total to 19 Kbytes.",
                 "This list contains 3 new files. They total to 17 Kbytes.");
  const std::string edge = "EDGE.ZIP    " "    3K 14-05-24 " "First minute after the cut-off";
  const std::string today = "TODAY.ZIP   " "   10K 20-05-24 " "Arrived today";
  const std::string up = "UP.ZIP      " "    4K 19-05-24 " "New upload";
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      Box(1, "Fresh"),
                      {"OLD.ZIP     " "    2K 13-05-24 " "Stamped at the cut-off itself",
                       kIndent + " follows an old entry",
                       edge,
                       kIndent + " follows a new entry",
                       "comment after a new entry",
                       "text after a new entry",
                       "",
                       "| other line after a new entry",
                       "GONE.ZIP    " "   *OFFLINE*    " "Missing files are never new",
                       kIndent + " follows a missing entry",
                       today,
                       "",
                       "Totals for this area: 15 KBytes in 4 files."},
                      Box(2, "Archive"),
                      {"ANCIENT.ZIP " "    0K 01-02-95 " "From 1995",
                       "",
                       "Totals for this area: 0 KBytes in 1 files."},
                      Box(3, "Uploads"),
                      {up, "", "Totals for this area: 4 KBytes in 1 files."},
                      {"", "This list contains 6 files. They total to 19 Kbytes."}}));
  EXPECT_EQ(board.Read("NEWFILES.TXT"),
            Document({{kPreamble, "Newfiles listing for the last 7 days.", ""},
                      Box(1, "Fresh"),
                      {edge,
                       kIndent + " follows a new entry",
                       "comment after a new entry",
                       "text after a new entry",
                       today,
                       "",
                       "Totals for this area: 13 Kbytes in 2 new files."},
                      Box(3, "Uploads"),
                      {up, "", "Totals for this area: 4 Kbytes in 1 new files."},
                      {"", "This list contains 3 new files. They total to 17 Kbytes."}}));
}

// Files of several gigabytes keep their whole size: a kilobyte figure of
// seven digits widens the column, and the totals go past 2^31 bytes.
TEST(ListingsEndToEnd, FilesBeyondTwoGigabytesAreCountedInFull) {
  Board board;
  board.Area("Images", "IMAGES.LST", "IMAGES");
  board.config.push_back("INCLUDE 1");
  board.Listing("bbs/lists/images.lst", CrLf({"DISK1.ISO First disk", "DISK2.ISO Second disk"}));
  board.Download("bbs/Files/images/disk1.iso", 3ull << 30, Feb1995());
  board.Download("bbs/Files/images/disk2.iso", 2ull << 30, Feb1995());

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 2 files. They total to 5242880 Kbytes.");
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      Box(1, "Images"),
                      {"DISK1.ISO   " "3145728K 01-02-95 " "First disk",
                       "DISK2.ISO   " "2097152K 01-02-95 " "Second disk",
                       "",
                       "Totals for this area: 5242880 KBytes in 2 files.",
                       "",
                       "This list contains 2 files. They total to 5242880 Kbytes."}}));
}

struct CutOffCase {
  const char* preamble;  // today, at noon
  int year, month, day;
  int newDays;
  time_t lastOld, firstNew, older;
  std::string newDate;  // firstNew as the size column shows it
};

// The cut-off is the calendar date NEWDAYS days back, across month and
// year ends, leap days and days beyond the month before; in 2100, when the
// stamps have their top bit set, a file of 2030 is still old.
TEST(ListingsEndToEnd, NewFilesCutOffIsTheCalendarDateThatManyDaysBack) {
  const time_t k1990 = LocalMoment(1990, 6, 1);
  const CutOffCase cases[] = {
      {"Sunday March 03, 2024 at 12:00", 2024, 3, 3, 5, LocalMoment(2024, 2, 27, 23, 59, 59),
       LocalMoment(2024, 2, 28, 0, 0, 0), k1990, "28-02-24"},
      {"Friday January 05, 2024 at 12:00", 2024, 1, 5, 10,
       LocalMoment(2023, 12, 26, 23, 59, 59), LocalMoment(2023, 12, 27, 0, 0, 0), k1990,
       "27-12-23"},
      {"Tuesday May 07, 2024 at 12:00", 2024, 5, 7, 7, LocalMoment(2024, 4, 30, 23, 59, 59),
       LocalMoment(2024, 5, 1, 0, 0, 0), k1990, "01-05-24"},
      {"Sunday May 05, 2024 at 12:00", 2024, 5, 5, 40, LocalMoment(2024, 3, 26, 23, 59, 59),
       LocalMoment(2024, 3, 27, 0, 0, 0), k1990, "27-03-24"},
      {"Tuesday March 02, 2100 at 12:00", 2100, 3, 2, 5, LocalMoment(2100, 2, 25, 23, 59, 59),
       LocalMoment(2100, 2, 26, 0, 0, 0), LocalMoment(2030, 6, 1), "26-02-00"},
  };
  for (const CutOffCase& c : cases) {
    SCOPED_TRACE(c.preamble);
    Board board;
    board.today = EpochOf(c.year, c.month, c.day, 12, 0);
    board.Area("Uploads", "UPLOADS.LST", "UPLOADS");
    board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT",
                                             "NEWDAYS " + std::to_string(c.newDays), "INCLUDE 1"});
    board.Listing("bbs/lists/uploads.lst",
                  CrLf({"LASTOLD.ZIP The last second that is old",
                        "FIRSTNEW.ZIP The first second that is new",
                        "OLDER.ZIP Long before"}));
    board.Download("bbs/Files/uploads/lastold.zip", 1024, c.lastOld);
    board.Download("bbs/Files/uploads/firstnew.zip", 1024, c.firstNew);
    board.Download("bbs/Files/uploads/older.zip", 1024, c.older);

    RunResult result = board.Run();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(board.Read("NEWFILES.TXT"),
              Document({{std::string("Created by Tivok File 1.13 on ") + c.preamble,
                         "Newfiles listing for the last " + std::to_string(c.newDays) + " days.",
                         ""},
                        Box(1, "Uploads"),
                        {"FIRSTNEW.ZIP" "    1K " + c.newDate + " The first second that is new",
                         "",
                         "Totals for this area: 1 Kbytes in 1 new files.",
                         "",
                         "This list contains 1 new files. They total to 1 Kbytes."}}));
  }
}

struct CdRomCase {
  bool raCompatible;
  Lines section;
  std::string totals;
};

// A CD-ROM area's entries are never new. Without CDROM_RA_COMPATIBLE the
// size and date come from the line itself and nothing is looked up; with it
// the same line is looked up like any other and its fields are description.
TEST(ListingsEndToEnd, CdRomAreaInBothForms) {
  const CdRomCase cases[] = {
      {false,
       {"GAME.ZIP    " "       999  01-02-95  " "A game",
        "MISSING.ZIP " "  12345678  31-12-99  " "Listed only",
        "ODD.ZIP     " + std::string(14, ' '),
        kIndent + " more about it"},
       "Totals for this area: 12057 KBytes in 3 files."},
      {true,
       {"GAME.ZIP    " "    5K 19-05-24 " "999 01-02-95 A game",
        "MISSING.ZIP " "   *OFFLINE*    " "12345678 31-12-99 Listed only",
        "ODD.ZIP     " "   *OFFLINE*    ",
        kIndent + " more about it"},
       "Totals for this area: 5 KBytes in 3 files."},
  };
  for (const CdRomCase& c : cases) {
    SCOPED_TRACE(c.raCompatible ? "CDROM_RA_COMPATIBLE" : "listing form");
    Board board;
    board.Area("Shareware CD", "CD.LST", "CDROM", 1);
    board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "INCLUDE 1"});
    if (c.raCompatible) board.config.push_back("CDROM_RA_COMPATIBLE");
    board.Listing("bbs/lists/cd.lst", CrLf({"GAME.ZIP 999 01-02-95 A game",
                                           "MISSING.ZIP 12345678 31-12-99 Listed only",
                                           "ODD.ZIP",
                                           "+ more about it"}));
    // Yesterday's file: new anywhere but on a CD-ROM.
    board.Download("bbs/Files/cdrom/game.zip", 5 * 1024 + 100, LocalMoment(2024, 5, 19));

    RunResult result = board.Run();

    std::string kilobytes = c.raCompatible ? "5" : "12057";
    ExpectFinished(result, "This list contains 3 files. They total to " + kilobytes + " Kbytes.",
                   "This list contains 0 new files. They total to 0 Kbytes.");
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""}, Box(1, "Shareware CD"), c.section, {"", c.totals, ""},
                        {"This list contains 3 files. They total to " + kilobytes + " Kbytes."}}));
    EXPECT_EQ(board.Read("NEWFILES.TXT"),
              Document({{kPreamble, "Newfiles listing for the last 7 days.", "", "",
                         "This list contains 0 new files. They total to 0 Kbytes."}}));
  }
}

// A header or footer saved as UTF-8 (box drawing, accents, a byte-order
// mark) reaches the listings in CP437, with "?" for what CP437 lacks; one
// that is not wholly UTF-8 is copied byte for byte.
TEST(ListingsEndToEnd, Utf8HeaderAndFooterBecomeCp437) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.insert(board.config.end(), {"HEADER HEADER.TXT", "FOOTER FOOTER.TXT", "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, Feb1995());
  WriteFile(board.dir.At("HEADER.TXT"),
            CrLf({"\xEF\xBB\xBF\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97",
                  "Caf\xC3\xA9 \xE2\x82\xAC" "5"}));
  WriteFile(board.dir.At("FOOTER.TXT"), CrLf({"Caf\x82 \xC3\xA9"}));  // CP437 and UTF-8 mixed

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 1 files. They total to 5 Kbytes.");
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, "", "\xC9\xCD\xBB", "Caf\x82 ?5", ""}, Box(1, "Games"),
                      {"GAME.ZIP    " "    5K 01-02-95 " "A game", "",
                       "Totals for this area: 5 KBytes in 1 files."},
                      {"", "This list contains 1 files. They total to 5 Kbytes."},
                      {"Caf\x82 \xC3\xA9"}}));
}

// Header and footer are copied into both listings, the header with an
// empty line after it, the footer last; one named but absent is left out,
// with a warning (which the warnings' own test spells out).
TEST(ListingsEndToEnd, HeaderAndFooterFrameBothListings) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "present" : "absent");
    Board board;
    board.Area("Games", "GAMES.LST", "GAMES");
    board.config.insert(board.config.end(),
                        {"HEADER C:\\BBS\\HEADER.TXT", "FOOTER footer.txt",
                         "NEWFILES NEWFILES.TXT", "NEWDAYS 7", "INCLUDE 1"});
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
    board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, LocalMoment(2024, 5, 19));
    if (present) {
      board.Listing("bbs/Header.Txt", CrLf({"Welcome to the board", "", "| Sysop: nobody"}));
      WriteFile(board.dir.At("footer.txt"), "Thanks for calling\nBye");
    }

    RunResult result = board.Run();

    ExpectFinished(result, "This list contains 1 files. They total to 5 Kbytes.",
                   "This list contains 1 new files. They total to 5 Kbytes.",
                   present ? Warnings::None : Warnings::Allowed);
    Lines header = present ? Lines{"Welcome to the board", "", "| Sysop: nobody", ""} : Lines{};
    Lines footer = present ? Lines{"Thanks for calling", "Bye"} : Lines{};
    const std::string game = "GAME.ZIP    " "    5K 19-05-24 " "A game";
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""}, header, Box(1, "Games"),
                        {game, "", "Totals for this area: 5 KBytes in 1 files."},
                        {"", "This list contains 1 files. They total to 5 Kbytes."}, footer}));
    EXPECT_EQ(board.Read("NEWFILES.TXT"),
              Document({{kPreamble, "Newfiles listing for the last 7 days.", ""}, header,
                        Box(1, "Games"),
                        {game, "", "Totals for this area: 5 Kbytes in 1 new files."},
                        {"", "This list contains 1 new files. They total to 5 Kbytes."}, footer}));
  }
}

struct SelectionCase {
  Lines includes;
  std::vector<int> listed;  // the area numbers whose sections appear, in order
};

// Which areas get a section: invalid ones (beyond the records, no name, no
// download directory, no listing file, an empty listing path) leave no
// trace; a number given twice is listed twice; numbers that name no area
// (0, 65535 which is -1) and duplicates ahead of valid areas hide nothing.
TEST(ListingsEndToEnd, SelectedAreasAreListedAndInvalidOnesSkipped) {
  const SelectionCase cases[] = {
      {{"INCLUDE 1-9"}, {1, 6}},
      {{"INCLUDE 1", "INCLUDE 1"}, {1, 1}},
      {{"INCLUDE 0", "INCLUDE 6"}, {6}},
      {{"INCLUDE 65535", "INCLUDE 1", "INCLUDE 6"}, {1, 6}},
      {{"INCLUDE 1-5", "INCLUDE 1-5", "INCLUDE 6"}, {1, 1, 6}},
      {{"INCLUDE 6", "INCLUDE 2-5", "INCLUDE 1"}, {1, 6}},
      {{"INCLUDE 1-6", "EXCLUDE 1"}, {6}},
      {{"INCLUDE ALL"}, {1, 6}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.includes.front() + (c.includes.size() > 1 ? ", " + c.includes[1] : ""));
    Board board;
    board.Area("First", "GAMES.LST", "GAMES");
    board.Area("", "GAMES.LST", "GAMES");
    board.Area("No directory", "GAMES.LST", "NOWHERE");
    board.Area("No listing file", "NOWHERE.LST", "GAMES");
    board.records.push_back({"Empty listing path", "", "C:\\BBS\\FILES\\GAMES"});
    board.Area("Last", "GAMES.LST", "GAMES");
    board.config.insert(board.config.end(), c.includes.begin(), c.includes.end());
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
    board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, Feb1995());

    RunResult result = board.Run();

    std::string summary = "This list contains " + std::to_string(c.listed.size()) +
                          " files. They total to " + std::to_string(5 * c.listed.size()) +
                          " Kbytes.";
    ExpectFinished(result, summary, "", Warnings::Allowed);
    Lines expected = {kPreamble, ""};
    for (int number : c.listed) {
      Lines box = Box(number, number == 1 ? "First" : "Last");
      expected.insert(expected.end(), box.begin(), box.end());
      expected.insert(expected.end(), {"GAME.ZIP    " "    5K 01-02-95 " "A game", "",
                                       "Totals for this area: 5 KBytes in 1 files."});
    }
    expected.insert(expected.end(), {"", summary});
    EXPECT_EQ(board.Read("ALLFILES.TXT"), CrLf(expected));
  }
}

struct ContentCase {
  const char* what;
  bool strip;
  std::string bytes;
  Lines section;
  int files, kilobytes;
};

// One area's listing file read in different shapes: an empty file; lines
// ended by LF alone, by CR alone or mixed, the last one unended; ^Z ending
// the file; and the same indented lines with and without
// STRIP_LEADING_SPACES.
TEST(ListingsEndToEnd, AreaListingFilesOfEveryShape) {
  const std::string game = "GAME.ZIP    " "    5K 01-02-95 " "A game";
  const std::string readme = "README      " "    0K 09-06-03 ";
  const Lines shown = {game, kIndent + " more", "", readme};
  const std::string indented =
      "   GAME.ZIP A game  \r\n   +  two  words  \r\n  _ETAG_ x\r\n    \r\n  README\r\n";
  const ContentCase cases[] = {
      {"empty file", false, "", {}, 0, 0},
      {"LF only", false, "GAME.ZIP A game\n+ more\n\nREADME\n", shown, 2, 6},
      {"CR only", false, "GAME.ZIP A game\r+ more\r\rREADME\r", shown, 2, 6},
      {"mixed, last line unended", false, "GAME.ZIP A game\r\n+ more\n\r\nREADME", shown, 2, 6},
      {"^Z ends the file", false, "GAME.ZIP A game\r\n\x1aREADME\r\n", {game}, 1, 5},
      // A line of blanks alone is trimmed to an empty line, written as one.
      {"strip leading spaces", true, indented, {game, kIndent + "  two  words", "", readme}, 2, 6},
      {"indented lines kept", false, indented,
       {"   GAME.ZIP A game  ", "   +  two  words  ", "  _ETAG_ x", "    ", "  README"}, 0, 0},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.Area("Games", "GAMES.LST", "GAMES");
    board.config.push_back("INCLUDE 1");
    if (c.strip) board.config.push_back("STRIP_LEADING_SPACES");
    board.Listing("bbs/lists/games.lst", c.bytes);
    board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, Feb1995());
    board.Download("bbs/Files/games/README", 1023, Jun2003());

    RunResult result = board.Run();

    std::string files = std::to_string(c.files), kilobytes = std::to_string(c.kilobytes);
    std::string summary =
        "This list contains " + files + " files. They total to " + kilobytes + " Kbytes.";
    ExpectFinished(result, summary);
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{kPreamble, ""}, Box(1, "Games"), c.section,
                        {"", "Totals for this area: " + kilobytes + " KBytes in " + files +
                                 " files.",
                         "", summary}}));
  }
}

struct PreambleCase {
  int year, month, day, hour, minute;
  const char* line;
};

// SOURCE_DATE_EPOCH fixes the moment in the preamble: day and month names,
// two-digit day, hour and minute; the longest names fill it exactly.
TEST(ListingsEndToEnd, SourceDateEpochFixesThePreamble) {
  const PreambleCase cases[] = {
      {2024, 5, 20, 14, 5, "Created by Tivok File 1.13 on Monday May 20, 2024 at 14:05"},
      {1997, 3, 7, 14, 5, "Created by Tivok File 1.13 on Friday March 07, 1997 at 14:05"},
      {2024, 6, 2, 8, 5, "Created by Tivok File 1.13 on Sunday June 02, 2024 at 08:05"},
      {2023, 9, 27, 0, 0, "Created by Tivok File 1.13 on Wednesday September 27, 2023 at 00:00"},
  };
  for (const PreambleCase& c : cases) {
    SCOPED_TRACE(c.line);
    Board board;
    board.today = EpochOf(c.year, c.month, c.day, c.hour, c.minute);
    board.config.push_back("INCLUDE 1");  // FILECFG.PRO of no record: the frame alone

    RunResult result = board.Run();

    ExpectFinished(result, "This list contains 0 files. They total to 0 Kbytes.", "",
                   Warnings::Allowed);
    EXPECT_EQ(board.Read("ALLFILES.TXT"),
              Document({{c.line, "", "", "This list contains 0 files. They total to 0 Kbytes."}}));
  }
}

}  // namespace

namespace {

// Host names longer than 8.3 are found under the whole listed name and shown
// whole; a name that fills its column is parted from a figure that fills
// its own; tabs part the fields like blanks.
TEST(ListingsEndToEnd, LongNamesFullColumnsAndTabs) {
  Board board;
  board.Area("Uploads", "UP.LST", "UP");
  board.Area("Disc", "DISC.LST", "DISC", 1);
  board.config.push_back("INCLUDE 1-2");
  board.Listing("bbs/lists/up.lst",
                CrLf({"LINUX-2.6.TAR.GZ Kernel source", "ABCDEFGHIJKLM Not its namesake",
                      "ASM&DOS1.DOC Five-digit kilobytes", "BIGIMAGE.ISO Six-digit kilobytes",
                      "KEEN4.ZIP\tTab after the name\tand inside"}));
  board.Listing("bbs/lists/disc.lst",
                CrLf({"CDROMDISK.ZI 1234567890 01-02-95 Ten digits", "TAB.ZIP\t999\t01-02-95\tTabs"}));
  board.Download("bbs/Files/up/linux-2.6.tar.gz", 40 * 1024, Jun2003());
  board.Download("bbs/Files/up/abcdefghijkl", 2048, Jun2003());
  board.Download("bbs/Files/up/asm&dos1.doc", 20480ull * 1024, Jun2003());
  board.Download("bbs/Files/up/bigimage.iso", 654321ull * 1024, Jun2003());
  board.Download("bbs/Files/up/keen4.zip", 1024, Jun2003());
  MakeDirectories(board.dir.At("c/bbs/Files/disc"));

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 7 files. They total to 1880475 Kbytes.");
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            Document({{kPreamble, ""},
                      Box(1, "Uploads"),
                      {"LINUX-2.6.TAR.GZ   40K 09-06-03 Kernel source",
                       "ABCDEFGHIJKLM   *OFFLINE*    Not its namesake",
                       "ASM&DOS1.DOC 20480K 09-06-03 Five-digit kilobytes",
                       "BIGIMAGE.ISO 654321K 09-06-03 Six-digit kilobytes",
                       "KEEN4.ZIP       1K 09-06-03 Tab after the name\tand inside",
                       "",
                       "Totals for this area: 674842 KBytes in 5 files."},
                      Box(2, "Disc"),
                      {"CDROMDISK.ZI 1234567890  01-02-95  Ten digits",
                       "TAB.ZIP            999  01-02-95  Tabs",
                       "",
                       "Totals for this area: 1205633 KBytes in 2 files.",
                       "",
                       "This list contains 7 files. They total to 1880475 Kbytes."}}));
}

}  // namespace
