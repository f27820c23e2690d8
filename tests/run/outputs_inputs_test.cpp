// An output never overwrites an input: a listing named like TFILE.CFG,
// FILECFG.PRO, an area's listing file, the header or the other listing is
// refused before anything is written. Names are used whole, and a listing
// that is a symlink is written through it.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "run/board_fixture.h"

namespace {

// Every file under the directory with its bytes, and every symlink.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      entries[name] = "link:" + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = ReadFile(entry.path().string());
    }
  }
  return entries;
}

struct ClashCase {
  const char* what;
  Lines names;          // the output lines of TFILE.CFG
  std::string message;  // all of standard error
};

TEST(OutputsAndInputs, AnOutputThatIsAnInputIsRefused) {
  const ClashCase cases[] = {
      {"TFILE.CFG", {"ALLFILES TFILE.CFG"},
       "tfile: cannot write the all-files listing TFILE.CFG: it is the same file as the "
       "configuration file TFILE.CFG; nothing was changed.\n"},
      {"FILECFG.PRO", {"ALLFILES C:\\PB\\FILECFG.PRO"},
       "tfile: cannot write the all-files listing C:\\PB\\FILECFG.PRO: it is the same file as "
       "the area file C:\\PB\\FILECFG.PRO; nothing was changed.\n"},
      {"an area's listing, in another case", {"ALLFILES c:\\bbs\\Lists\\games.lst"},
       "tfile: cannot write the all-files listing C:\\BBS\\LISTS\\GAMES.LST: it is the same "
       "file as the listing file of area 1, C:\\BBS\\LISTS\\GAMES.LST; nothing was changed.\n"},
      {"the header", {"HEADER HEAD.TXT", "NEWFILES head.txt", "NEWDAYS 7"},
       "tfile: cannot write the new-files listing HEAD.TXT: it is the same file as the header "
       "file HEAD.TXT; nothing was changed.\n"},
      {"the other listing, in another case",
       {"ALLFILES C:\\BBS\\ALL.TXT", "NEWFILES c:\\Bbs\\all.txt", "NEWDAYS 7"},
       "tfile: cannot write the new-files listing C:\\BBS\\ALL.TXT: it is the same file as the "
       "all-files listing C:\\BBS\\ALL.TXT; nothing was changed.\n"},
  };
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.Area("Games", "GAMES.LST", "GAMES");
    board.config.insert(board.config.end(), c.names.begin(), c.names.end());
    board.config.push_back("INCLUDE 1");
    board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
    board.Download("bbs/Files/games/game.zip", 100, Feb1995());
    WriteFile(board.dir.At("HEAD.TXT"), "The header\r\n");
    board.Write();
    std::map<std::string, std::string> before = Snapshot(board.dir.path);

    RunResult result = board.Run();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_TRUE(Snapshot(board.dir.path) == before) << "the run changed a file";
  }
}

// A name of 81 characters names that file, not one of its first 80.
TEST(OutputsAndInputs, LongListingNameIsWrittenWhole) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  std::string directory = "C:\\LISTINGS_OF_THE_BOARD\\";
  std::string name = directory + std::string(81 - directory.size() - 4, 'A') + ".TXT";
  ASSERT_EQ(name.size(), 81u);
  board.config.insert(board.config.end(), {"ALLFILES " + name, "INCLUDE 1"});
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Download("bbs/Files/games/game.zip", 100, Feb1995());
  MakeDirectories(board.OnC("LISTINGS_OF_THE_BOARD"));

  RunResult result = board.Run();

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ListDirectory(board.OnC("LISTINGS_OF_THE_BOARD")), name.substr(directory.size()) + "\n");
}

// ALLFILES.TXT is a link into the web directory: the file it names gets the
// new listing, and the link stays a link.
TEST(OutputsAndInputs, SymlinkedListingIsWrittenThroughTheLink) {
  Board board;
  board.Area("Games", "GAMES.LST", "GAMES");
  board.config.push_back("INCLUDE 1");
  board.Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game"}));
  board.Download("bbs/Files/games/game.zip", 100, Feb1995());
  WriteFile(board.dir.At("web/files.txt"), "yesterday's listing\r\n");
  ASSERT_EQ(symlink("web/files.txt", board.dir.At("ALLFILES.TXT").c_str()), 0);

  RunResult result = board.Run();

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(std::filesystem::read_symlink(board.dir.At("ALLFILES.TXT")).string(), "web/files.txt");
  EXPECT_EQ(board.Read("web/files.txt"),
            Document({{kPreamble, ""}, Box(1, "Games"),
                      {"GAME.ZIP    " "    0K 01-02-95 " "A game", "",
                       "Totals for this area: 0 KBytes in 1 files.", "",
                       "This list contains 1 files. They total to 0 Kbytes."}}));
  EXPECT_EQ(ListDirectory(board.dir.At("web")), "files.txt\n");
}

}  // namespace
