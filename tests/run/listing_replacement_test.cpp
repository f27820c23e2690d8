// Listings are put on the host like every other name, and a listing that
// cannot be made or written leaves the old ones exactly as they were.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/board_fixture.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A listing named in capitals goes to the mixed-case host directory; an old
// listing spelt in lower case is replaced under its own name and keeps its
// permissions, while a listing that did not exist is made as configured.
TEST(ListingReplacement, ListingsArePutOnTheHostLikeEveryOtherName) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.insert(board.config.end(),
                      {"ALLFILES C:\\BBS\\PUBLIC\\ALLFILES.TXT",
                       "NEWFILES c:\\bbs\\public\\newfiles.txt", "NEWDAYS 7", "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Download("bbs/Files/games/game.zip", 100, Feb1995());
  board.Listing("bbs/Public/allfiles.txt", "yesterday's listing\r\n");
  chmod(board.OnC("bbs/Public/allfiles.txt").c_str(), 0640);

  RunResult result = board.Run();

  ExpectFinished(result, "This list contains 1 files. They total to 0 Kbytes.",
                 "This list contains 0 new files. They total to 0 Kbytes.");
  EXPECT_EQ(ListDirectory(board.OnC("bbs/Public")), "NEWFILES.TXT\nallfiles.txt\n");
  EXPECT_EQ(ModeOf(board.OnC("bbs/Public/allfiles.txt")), 0640u);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(board.OnC("bbs/Public/NEWFILES.TXT")), 0666u & ~mask);
  EXPECT_EQ(ReadFile(board.OnC("bbs/Public/allfiles.txt")),
            Document({{kPreamble, ""}, Box(1, "Games"),
                      {"GAME.ZIP    " "    0K 01-02-95 " "A game", "",
                       "Totals for this area: 0 KBytes in 1 files.", "",
                       "This list contains 1 files. They total to 0 Kbytes."}}));
}

struct FailureCase {
  const char* what;
  Lines listingLines;  // ALLFILES and NEWFILES lines of TFILE.CFG
  uint64_t fileSizeLimit;
  std::string message;  // what standard error begins with
};

// A listing that cannot be made leaves both old listings as they were and
// no temporary file beside them, says which listing failed and why, and
// ends with exit code 1. The new-files listing here is longer than the
// all-files one, so a limit between their sizes lets only the second fail.
TEST(ListingReplacement, FailedListingsLeaveTheOldOnesAsTheyWere) {
  Lines section = {"NEW.ZIP     " "    0K 19-05-24 " "Brand new"};
  std::string all = Document({{kPreamble, ""}, Box(1, "Games"), section,
                              {"", "Totals for this area: 0 KBytes in 1 files.", "",
                               "This list contains 1 files. They total to 0 Kbytes."}});
  std::string fresh = Document({{kPreamble, "Newfiles listing for the last 7 days.", ""},
                                Box(1, "Games"), section,
                                {"", "Totals for this area: 0 Kbytes in 1 new files.", "",
                                 "This list contains 1 new files. They total to 0 Kbytes."}});
  ASSERT_GT(fresh.size(), all.size());
  const FailureCase cases[] = {
      {"all-files directory missing", {"ALLFILES C:\\NOWHERE\\ALLFILES.TXT", "NEWFILES NEW.TXT"},
       0, "tfile: cannot create C:\\NOWHERE\\ALLFILES.TXT ("},
      {"new-files directory missing", {"ALLFILES ALL.TXT", "NEWFILES C:\\NOWHERE\\NEW.TXT"}, 0,
       "tfile: cannot create C:\\NOWHERE\\NEW.TXT ("},
      {"no room for the all-files listing", {"ALLFILES ALL.TXT", "NEWFILES NEW.TXT"},
       all.size() / 2, "tfile: cannot write ALL.TXT ("},
      {"no room for the new-files listing", {"ALLFILES ALL.TXT", "NEWFILES NEW.TXT"},
       (all.size() + fresh.size()) / 2, "tfile: cannot write NEW.TXT ("},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.Area("Games", "GAMES.LST", "GAMES");
    board.config.insert(board.config.end(), c.listingLines.begin(), c.listingLines.end());
    board.config.insert(board.config.end(), {"NEWDAYS 7", "INCLUDE 1"});
    board.Listing("bbs/lists/games.lst", CrLf({"NEW.ZIP Brand new"}));
    board.Download("bbs/Files/games/new.zip", 100, LocalMoment(2024, 5, 19));
    WriteFile(board.dir.At("ALL.TXT"), "old all-files listing\r\n");
    WriteFile(board.dir.At("NEW.TXT"), "old new-files listing\r\n");
    board.Write();
    std::string before = ListDirectory(board.dir.path);

    RunResult result = board.Run({.timeoutSeconds = 60, .fileSizeLimit = c.fileSizeLimit});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("; the old listing is left as it was.\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(ListDirectory(board.dir.path), before);
    EXPECT_EQ(board.Read("ALL.TXT"), "old all-files listing\r\n");
    EXPECT_EQ(board.Read("NEW.TXT"), "old new-files listing\r\n");
    EXPECT_EQ(ListDirectory(board.dir.At("c")), "bbs\npb\n");
  }
  // With room for the longer listing both are written: the limits above cut
  // where they were meant to.
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.insert(board.config.end(),
                      {"ALLFILES ALL.TXT", "NEWFILES NEW.TXT", "NEWDAYS 7", "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst", CrLf({"NEW.ZIP Brand new"}));
  board.Download("bbs/Files/games/new.zip", 100, LocalMoment(2024, 5, 19));
  RunResult result = board.Run({.timeoutSeconds = 60, .fileSizeLimit = fresh.size()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(board.Read("ALL.TXT"), all);
  EXPECT_EQ(board.Read("NEW.TXT"), fresh);
}

}  // namespace
