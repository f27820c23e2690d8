// Warnings on standard error for what the listings silently leave out or
// read otherwise than the sysop wrote, through the real tfile. The listings
// stay what they are without the warning's cause.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/board_fixture.h"

namespace {

// Area 1 "Games": one file, listed.
const Lines kGamesSection = {"GAME.ZIP    " "    5K 01-02-95 " "A game", "",
                             "Totals for this area: 5 KBytes in 1 files."};
// What ALLFILES.TXT holds when area 1 alone is listed. The one download is made 5 * 1024 + 100 =
// 5220 bytes long and still counts as 5K, in its own line and in both totals, so the remainder
// below one kilobyte must not round up.
const std::string kGames =
    Document({{kPreamble, ""}, Box(1, "Games"), kGamesSection,
              {"", "This list contains 1 files. They total to 5 Kbytes."}});
// The listing is still written when no area is selected: the preamble, then a total of zero files.
// A case that expects this text therefore also proves that the run did not stop early.
const std::string kNoArea =
    Document({{kPreamble, "", "", "This list contains 0 files. They total to 0 Kbytes."}});

// One row of the table: a board is changed in one respect, then the run must give exactly these
// warnings and exactly this listing.
struct WarningCase {
  const char* what;
  // Called after area 1 and its files have been set up and before the run, so it may add to that
  // board, set arguments or replace the configuration altogether.
  std::function<void(Board&)> prepare;
  // The order counts, as the lines are joined and compared as one text. An empty list demands that
  // standard error stays empty.
  Lines warnings;  // after "tfile: warning: "; {dir} the board, {c} drive C:
  // Bound to kGames or kNoArea, which live as long as the program, so the table needs no copies of
  // the long texts.
  const std::string& listing;
};

std::string Fill(std::string text, const Board& board) {
  for (size_t at; (at = text.find("{c}")) != std::string::npos;) text.replace(at, 3, board.dir.At("c"));
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, board.dir.path);
  return text;
}

void Add(Board& board, std::initializer_list<std::string> lines) {
  board.config.insert(board.config.end(), lines);
}

// Cases share nothing but the table: the same one-area board is built anew for each, so a
// difference in the output comes from the row's own change.
TEST(Warnings, EachCauseGivesItsLineAndTheListingsStayAsTheyWere) {
  // Several rows pin down arithmetic. 300 keeps its low 8 bits, 300 - 256 = 44; 70000 keeps its
  // low 16, 70000 - 65536 = 4464. INCLUDE 1-13 on a board with one record leaves out 12 areas: ten
  // are named and the last line counts the other 2. In the UTF8_TEXT row the two bad lines differ
  // in their ending because the valid NO between them has changed the setting that stays in force.
  const WarningCase cases[] = {
      {"nothing to warn about", [](Board& b) { Add(b, {"INCLUDE 1"}); }, {}, kGames},
      {"INCLUDE ALL beyond the last record is expected",
       [](Board& b) { Add(b, {"INCLUDE ALL"}); }, {}, kGames},
      {"byte-order mark before the first keyword",
       [](Board& b) { b.config = {"\xEF\xBB\xBFINCLUDE 1", "PROBOARD_PATH C:\\PB"}; }, {}, kGames},
      {"unknown keyword near a known one", [](Board& b) { Add(b, {"INCLUDE 1", "INCLUD 2"}); },
       {"TFILE.CFG line 3: \"INCLUD 2\" matches no keyword; the line is ignored; did you mean "
        "INCLUDE?"},
       kGames},
      {"misspelt keyword two letters off", [](Board& b) { Add(b, {"INCLUDE 1", "NWEFILES x"}); },
       {"TFILE.CFG line 3: \"NWEFILES x\" matches no keyword; the line is ignored; did you mean "
        "NEWFILES?"},
       kGames},
      {"unknown keyword near none", [](Board& b) { Add(b, {"INCLUDE 1", "COLOURS 3"}); },
       {"TFILE.CFG line 3: \"COLOURS 3\" matches no keyword; the line is ignored"}, kGames},
      // NEWFILES without NEWDAYS: the names are warned about, no listing is made.
      {"name after a tab", [](Board& b) { Add(b, {"INCLUDE 1", "NEWFILES\tNEW.TXT"}); },
       // A control code on standard error shows as "?".
       {"TFILE.CFG line 3: \"NEWFILES?NEW.TXT\": the name \"?NEW.TXT\" holds a tab (only "
        "blanks part a keyword from its value); it is used as it stands"},
       kGames},
      {"name after an equals sign", [](Board& b) { Add(b, {"INCLUDE 1", "NEWFILES = NEW.TXT"}); },
       {"TFILE.CFG line 3: \"NEWFILES = NEW.TXT\": the name \"= NEW.TXT\" begins with \"=\" (no "
        "\"=\" is needed after the keyword); it is used as it stands"},
       kGames},
      {"comment after a name",
       [](Board& b) { Add(b, {"INCLUDE 1", "json_catalogue cat.json ; for the shop"}); },
       {"TFILE.CFG line 3: \"json_catalogue cat.json ; for the shop\": the name \"cat.json ; "
        "for the shop\" holds \" ;\" (a comment must stand on a line of its own); it is used as "
        "it stands"},
       kGames},
      {"names the rules make valid",
       [](Board& b) { Add(b, {"INCLUDE 1", "NEWFILES NEW=1;2.TXT", "  ; a comment", "HEADER"}); },
       {}, kGames},
      {"header and footer not there",
       [](Board& b) { Add(b, {"INCLUDE 1", "HEADER C:\\TEXT\\HEAD.TXT", "FOOTER foot.txt"}); },
       {"TFILE.CFG line 3: \"HEADER C:\\TEXT\\HEAD.TXT\": C:\\TEXT\\HEAD.TXT maps to "
        "{c}/TEXT/HEAD.TXT (TFILE_DRIVE_C={c}): no such directory; no header is copied",
        "TFILE.CFG line 4: \"FOOTER foot.txt\": FOOT.TXT maps to {dir}/FOOT.TXT: no such file; "
        "no footer is copied"},
       kGames},
      {"argument read as /C", [](Board& b) {
         // The letter after the dash is enough to make this /C, and the rest becomes the file
         // name. That file does not exist, so a second warning follows and the run falls back to
         // TFILE.CFG, which is why the listing is still the usual one.
         b.arguments = {"-cheese"};
         Add(b, {"INCLUDE 1"});
       },
       {"argument -cheese is read as /C with the file name \"heese\"",
        "/C file heese maps to {dir}/heese: no such file; TFILE.CFG was read instead"},
       kGames},
      {"argument of no option", [](Board& b) {
         // Only the first two are warned about: a letter without its slash is no option, while
         // "/q" is accepted in lower case.
         b.arguments = {"/X", "q", "/q"};
         Add(b, {"INCLUDE 1"});
       },
       {"argument /X is not an option; ignored", "argument q is not an option; ignored"}, kGames},
      {"NEWDAYS with a word", [](Board& b) { Add(b, {"INCLUDE 1", "NEWDAYS 7 days"}); },
       {"TFILE.CFG line 3: NEWDAYS \"7 days\": not a number; read as 0"}, kGames},
      {"COUNTER_LENGTH out of 8 bits", [](Board& b) { Add(b, {"INCLUDE 1", "COUNTER_LENGTH 300"}); },
       {"TFILE.CFG line 3: COUNTER_LENGTH \"300\": read as 44 (only the low 8 bits count)"}, kGames},
      {"COUNTER_LENGTH above 51", [](Board& b) { Add(b, {"COUNTER_LENGTH 60", "INCLUDE 1"}); },
       {"TFILE.CFG line 2: COUNTER_LENGTH 60 is above 51: the description column is 248 "
        "characters wide, so descriptions do not wrap as intended"},
       kGames},
      {"EXCLUDE ALL", [](Board& b) { Add(b, {"INCLUDE 1", "EXCLUDE ALL"}); },
       {"TFILE.CFG line 3: EXCLUDE \"ALL\": not a number; read as 0"}, kGames},
      {"blank before the dash", [](Board& b) { Add(b, {"INCLUDE 1 - 1"}); },
       {"TFILE.CFG line 2: INCLUDE \"1 - 1\": its first end \"1 \" is not a number; read as 0",
        "area 0 is left out: the area number is 0 or below"},
       kGames},
      {"INCLUDE 1,3 selects area 0: no area", [](Board& b) { Add(b, {"INCLUDE 1,3"}); },
       {"TFILE.CFG line 2: INCLUDE \"1,3\": not a number; read as 0",
        "area 0 is left out: the area number is 0 or below", "the listings hold no area"},
       kNoArea},
      // The areas of a CODEPAGE line are read as INCLUDE reads them.
      {"CODEPAGE with two areas, one range a line",
       [](Board& b) { Add(b, {"INCLUDE 1", "CODEPAGE 850 2 4"}); },
       {"TFILE.CFG line 3: CODEPAGE \"850 2 4\": the areas: not a number; read as 0"}, kGames},
      {"CODEPAGE area beyond 16 bits", [](Board& b) { Add(b, {"INCLUDE 1", "CODEPAGE 866 70000"}); },
       {"TFILE.CFG line 3: CODEPAGE \"866 70000\": the areas: read as 4464 (only the low 16 bits "
        "count)"},
       kGames},
      {"UTF8_TEXT neither YES nor NO",
       [](Board& b) { Add(b, {"INCLUDE 1", "UTF8_TEXT maybe", "UTF8_TEXT NO", "UTF8_TEXT"}); },
       {"TFILE.CFG line 3: UTF8_TEXT \"maybe\" is not YES or NO; the line is ignored (lines are "
        "taken as UTF-8 only in areas of code page 437)",
        "TFILE.CFG line 5: UTF8_TEXT \"\" is not YES or NO; the line is ignored (no line is taken "
        "as UTF-8)"},
       kGames},
      {"number beyond the last record", [](Board& b) { Add(b, {"INCLUDE 1-2"}); },
       {"area 2 is left out: FILECFG.PRO has no record of this number"}, kGames},
      {"listing file missing",
       [](Board& b) {
         // The second record becomes area 2. Its download directory is the one area 1 uses, so the
         // listing file is the only thing missing and the warning can name just that.
         b.Area("Lost", "NOWHERE.LST", "GAMES");
         Add(b, {"INCLUDE 1-2"});
       },
       {"area 2 \"Lost\" is left out: its listing file is missing: C:\\BBS\\LISTS\\NOWHERE.LST "
        "maps to {c}/bbs/lists/NOWHERE.LST (TFILE_DRIVE_C={c}): no such file"},
       kGames},
      {"download directory missing",
       [](Board& b) {
         // The reverse of the case before: the listing file is there, shared with area 1, and only
         // the directory is missing. In the expected path the parts found on disk have the disk's
         // spelling and the missing last part keeps the record's.
         b.Area("Gone", "GAMES.LST", "NOWHERE");
         Add(b, {"INCLUDE 1-2"});
       },
       {"area 2 \"Gone\" is left out: its download directory is missing: C:\\BBS\\FILES\\NOWHERE "
        "maps to {c}/bbs/Files/NOWHERE (TFILE_DRIVE_C={c}): no such directory"},
       kGames},
      {"empty name",
       [](Board& b) {
         // Both paths are good ones, so the empty name alone must be enough to leave the area out.
         // With no name to quote, the warning gives just the number.
         b.Area("", "GAMES.LST", "GAMES");
         Add(b, {"INCLUDE 1-2"});
       },
       {"area 2 is left out: the record's name is empty"}, kGames},
      {"past ten areas a count", [](Board& b) { Add(b, {"INCLUDE 1-13"}); },
       {"area 2 is left out: FILECFG.PRO has no record of this number",
        "area 3 is left out: FILECFG.PRO has no record of this number",
        "area 4 is left out: FILECFG.PRO has no record of this number",
        "area 5 is left out: FILECFG.PRO has no record of this number",
        "area 6 is left out: FILECFG.PRO has no record of this number",
        "area 7 is left out: FILECFG.PRO has no record of this number",
        "area 8 is left out: FILECFG.PRO has no record of this number",
        "area 9 is left out: FILECFG.PRO has no record of this number",
        "area 10 is left out: FILECFG.PRO has no record of this number",
        "area 11 is left out: FILECFG.PRO has no record of this number",
        "2 more areas are left out (12 in all)"},
       kGames},
      {"/C file missing",
       [](Board& b) {
         // The name keeps its lower case in the warning, unlike the FOOTER name above, which is
         // shown in capitals.
         b.arguments = {"/Cmissing.cfg"};
         Add(b, {"INCLUDE 1"});
       },
       {"/C file missing.cfg maps to {dir}/missing.cfg: no such file; TFILE.CFG was read instead"},
       kGames},
      {"quiet mode keeps the warnings",
       [](Board& b) {
         // The expected warning is the same as in the row without the option, so /Q must not reach
         // standard error.
         b.arguments = {"/Q"};
         Add(b, {"INCLUDE 1", "COLOURS 3"});
       },
       {"TFILE.CFG line 3: \"COLOURS 3\" matches no keyword; the line is ignored"}, kGames},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each row keeps configuration lines, arguments and files of one case out of
    // the next.
    Board board;
    // Must be the first record, as its position makes it area 1, the number the rows select.
    board.Area("Games", "GAMES.LST", "GAMES");
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
    board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, Feb1995());
    // Comes after the common set-up, so records a row adds start at number 2.
    c.prepare(board);

    RunResult result = board.Run();

    std::string err;
    // The whole of standard error is built up, prefix and line ends included, so that it can be
    // compared in one go.
    for (const std::string& warning : c.warnings) err += "tfile: warning: " + Fill(warning, board) + "\n";
    // A warning is no failure: the exit code stays 0 in each row, even where no area is listed.
    EXPECT_EQ(result.exitCode, 0);
    // Equality, not a search: an extra, missing, repeated or reordered line fails the case.
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(board.Read("ALLFILES.TXT"), c.listing);
  }
}

// FILECFG.PRO with a cut record or none at all: the whole records are
// listed as before, and the file's shape is warned about.
TEST(Warnings, FileCfgOfNoRecordOrACutOne) {
  const struct {
    const char* what;
    // False leaves the board without records, so FILECFG.PRO consists of the tail alone.
    bool keepRecord;
    // Bytes put after the whole records. One record and 100 bytes make 266 + 100 = 366; 265 bytes
    // alone fall one short of a record.
    std::string tail;
    // These texts hold no placeholders, so they are compared without going through Fill.
    Lines warnings;
    const std::string& listing;
  } cases[] = {
      {"cut record after a whole one", true, std::string(100, 'x'),
       {"C:\\PB\\FILECFG.PRO is 366 bytes, not a multiple of 266: its last 100 bytes are no "
        "record and are ignored"},
       kGames},
      {"empty", false, "",
       {"C:\\PB\\FILECFG.PRO is empty: it holds no record",
        "area 1 is left out: FILECFG.PRO has no record of this number", "the listings hold no area"},
       kNoArea},
      {"less than one record", false, std::string(265, 'x'),
       {"C:\\PB\\FILECFG.PRO holds no record: its 265 bytes are less than one 266-byte record",
        "area 1 is left out: FILECFG.PRO has no record of this number", "the listings hold no area"},
       kNoArea},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (c.keepRecord) board.Area("Games", "GAMES.LST", "GAMES");
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
    board.Download("bbs/Files/games/game.zip", 5 * 1024 + 100, Feb1995());
    board.config.push_back("INCLUDE 1");
    board.Write();
    // Written after board.Write(), so that the file with the odd length is the one the program
    // finds.
    WriteFile(board.OnC("pb/filecfg.pro"), FileCfgBytes(board.records) + c.tail);
    // Started directly rather than through board.Run(), with drive C and the date handed over
    // here, because StartTfile drops both variables from the inherited environment.
    RunResult result = RunTfile(board.dir.path, {},
                                {{"TFILE_DRIVE_C", board.dir.At("c")}, {"SOURCE_DATE_EPOCH", kToday}});

    std::string err;
    for (const std::string& warning : c.warnings) err += "tfile: warning: " + warning + "\n";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, err);
    // A cut tail must not cost the whole record before it, and without a whole record the listing
    // must still be written.
    EXPECT_EQ(board.Read("ALLFILES.TXT"), c.listing);
  }
}

}  // namespace
