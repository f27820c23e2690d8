// The log of a nightly run (standard output a pipe, no UTF-8 locale): ASCII
// only, one blank line at most between blocks, and a last line that says
// when and what was written where.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run/board_fixture.h"

namespace {

struct LogBoard : Board {
  LogBoard() {
    Area("Games", "GAMES.LST", "GAMES");
    Area("Tools", "TOOLS.LST", "TOOLS");
    Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game \xB3 with a bar"}));
    Listing("bbs/lists/tools.lst", CrLf({"TOOL.ARJ A tool", "GONE.ZIP Not on disk"}));
    Download("bbs/Files/games/game.zip", 5 * 1024 + 100, LocalMoment(2024, 5, 19));
    Download("bbs/Files/tools/tool.arj", 2048, Feb1995());
  }
};

TEST(RunLog, OnAPipeOutsideUtf8TheLogIsAsciiAndEndsWithWhatWasWritten) {
  LogBoard board;
  // Relative names: the summary line says where they landed.
  board.config.insert(board.config.end(),
                      {"ALLFILES all.txt", "NEWFILES NEW.TXT", "NEWDAYS 7",
                       "UTF8_ALLFILES all-utf8.txt", "UTF8_NEWFILES new-utf8.txt",
                       "HTML_DIR site", "JSON_CATALOGUE cat.json", "INCLUDE 1-2"});
  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 3 files. They total to 7 Kbytes.",
                 "This list contains 1 new files. They total to 5 Kbytes.");
  for (char c : result.out) ASSERT_LT(static_cast<unsigned char>(c), 128u) << result.out;
  Lines rows = ScreenRows(result.out);
  ASSERT_GE(rows.size(), 4u);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(rows[row].substr(0, 1), "|") << rows[row];
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_FALSE(rows[i].empty() && rows[i - 1].empty()) << "blank run at line " << i;

  const std::string& d = board.dir.path;
  const std::string expected =
      "2024-05-20 14:05:00 Tivok File 1.13: ALL.TXT (" + d + "/ALL.TXT) 3 files 7 KB; "
      "NEW.TXT (" + d + "/NEW.TXT) 1 files 5 KB; all-utf8.txt (" + d + "/all-utf8.txt) 3 files "
      "7 KB; new-utf8.txt (" + d + "/new-utf8.txt) 1 files 5 KB; web site (" + d + "/site) "
      "4 pages; cat.json (" + d + "/cat.json); ";
  const std::string& last = rows.back();
  EXPECT_EQ(last.substr(0, expected.size()), expected);
  EXPECT_TRUE(std::regex_match(last.substr(std::min(expected.size(), last.size())),
                               std::regex("[0-9]+\\.[0-9] s")))
      << last;
}

// Only what the run makes is named; a run that fails names nothing (its
// message on standard error says what happened), nor do start-up messages.
TEST(RunLog, OnlyARunThatWroteItsOutputsEndsWithTheLine) {
  {
    LogBoard board;
    board.config.push_back("INCLUDE 1");
    RunResult result = board.Run();
    ExpectFinished(result, "This list contains 1 files. They total to 5 Kbytes.");
    const std::string expected = "2024-05-20 14:05:00 Tivok File 1.13: ALLFILES.TXT (" +
                                 board.dir.path + "/ALLFILES.TXT) 1 files 5 KB; ";
    EXPECT_EQ(ScreenRows(result.out).back().substr(0, expected.size()), expected);
  }
  {
    // A control code in a name cannot act on whatever shows the log.
    LogBoard board;
    board.config.insert(board.config.end(), {"INCLUDE 1", "JSON_CATALOGUE c\x1b[2Jat.json"});
    RunResult result = board.Run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(ScreenRows(result.out).back().find("; c?[2Jat.json (" + board.dir.path +
                                                 "/c?[2Jat.json); "),
              std::string::npos)
        << result.out;
  }
  {
    LogBoard board;
    board.config.push_back("INCLUDE 1");
    RunResult result = board.Run({.fileSizeLimit = 100});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out.find("Tivok File 1.13: "), std::string::npos) << result.out;
  }
  {
    LogBoard board;  // no INCLUDE line
    RunResult result = board.Run();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "\aNo area's INCLUDEd!\n");
  }
}

}  // namespace
