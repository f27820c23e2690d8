// tfile --check --archives on a board with broken archives and unlisted
// files: the findings, the lines to paste, and the board left as it was.

#include <ftw.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "run/board_fixture.h"

namespace {

// A board with one area whose listing names GAME.ZIP and BAD.ZIP, while its directory holds five
// files. NEW.ZIP, CUT.ZIP and README.TXT are thus unlisted, and BAD.ZIP and CUT.ZIP are broken, so
// CUT.ZIP gives a finding of both kinds.
struct ArchiveBoard : Board {
  ArchiveBoard() {
    Area("Games", "GAMES.LST", "GAMES");
    config.push_back("INCLUDE 1");
    Listing("bbs/lists/games.lst", CrLf({"GAME.ZIP A game", "BAD.ZIP A broken one"}));
    MakeDirectories(OnC("bbs/Files/Games"));
    Place("GAME.ZIP", PythonZip(dir, "game.zip", {{"FILE_ID.DIZ", "The game\r\n"}}));
    WriteFile(OnC("bbs/Files/Games/BAD.ZIP"), "PK\x03\x04 this is no zip at all, only its magic");
    // The description carries colour escapes and ends in a blank line; the lines suggested for it
    // must have neither.
    Place("NEW.ZIP", PythonZip(dir, "new.zip", {{"NEW.EXE", "MZ"},
                                               {"FILE_ID.DIZ", "\x1b[1mBrand new game\x1b[0m\r\n"
                                                               "for four players\r\n\r\n"}}));
    WriteFile(OnC("bbs/Files/Games/README.TXT"), "Read me\r\n");
    // Stored without compression, the 20000 bytes keep the archive longer than 10000, so the cut
    // falls inside the member's data and the central directory at the end is lost. Compressed, so
    // uniform a text would fit whole below the cut.
    std::string whole = ReadFile(PythonZip(dir, "cut.zip",
                                           {{"FILE_ID.DIZ", std::string(20000, 'c')}}, "--stored"));
    WriteFile(OnC("bbs/Files/Games/CUT.ZIP"), whole.substr(0, 10000));
  }
  void Place(const std::string& name, const std::string& made) {
    WriteFile(OnC("bbs/Files/Games/" + name), ReadFile(made));
  }
  RunResult Check(const std::vector<std::string>& arguments) {
    Write();
    return CheckAsItIs(arguments);
  }
  // Runs without writing the board again, for a test that has called Write() itself and noted the
  // state it left.
  RunResult CheckAsItIs(const std::vector<std::string>& arguments) {
    return RunTfile(dir.path, arguments,
                    {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", today},
                     {"LANG", "C"}, {"LC_ALL", "C"}});
  }
  std::string Path(const std::string& name) const { return OnC("bbs/Files/Games/" + name); }
};

std::string Unlisted(const ArchiveBoard& board, const std::string& name) {
  return "unlisted area 1: " + name + " (" + board.Path(name) +
         "): on disk, in no listing of its directory\n";
}

const std::string kBroken = "): cannot be read as an archive: ";

TEST(ArchiveCheck, BrokenArchivesAndLinesToPaste) {
  ArchiveBoard board;
  RunResult result = board.Check({"--check", "--archives"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  // The reasons are libarchive's: each line is checked up to them.
  std::vector<std::string> lines;
  for (size_t at = 0; at < result.out.size();) {
    size_t end = result.out.find('\n', at);
    // The count end + 1 - at takes the newline into the piece, which is why the expected strings
    // below end in one.
    lines.push_back(result.out.substr(at, end + 1 - at));
    at = end + 1;
  }
  // Three unlisted findings, four lines to paste (two of them for NEW.ZIP), two broken archives
  // and the summary make ten. ASSERT stops the test on a smaller count, where the indexes below
  // would run past the end.
  ASSERT_EQ(lines.size(), 10u) << result.out;
  EXPECT_EQ(lines[0], Unlisted(board, "CUT.ZIP"));
  EXPECT_EQ(lines[1], "    CUT.ZIP\n");
  EXPECT_EQ(lines[2], Unlisted(board, "NEW.ZIP"));
  // Four spaces of indent, then the name padded to 12 characters and one space more: NEW.ZIP has 7
  // characters, so 6 spaces follow it.
  EXPECT_EQ(lines[3], "    NEW.ZIP      Brand new game\n");
  EXPECT_EQ(lines[4], "    +for four players\n");
  EXPECT_EQ(lines[5], Unlisted(board, "README.TXT"));
  EXPECT_EQ(lines[6], "    README.TXT\n");
  for (auto [line, name] : {std::pair{7, "BAD.ZIP"}, std::pair{8, "CUT.ZIP"}}) {
    std::string start = "broken-archive area 1: " + std::string(name) + " (" + board.Path(name) + kBroken;
    EXPECT_EQ(lines[line].substr(0, start.size()), start);
    // More than the newline must follow the start, that is, a reason of at least one character.
    EXPECT_GT(lines[line].size(), start.size() + 1) << lines[line];
  }
  EXPECT_EQ(lines[9], "Summary: 0 offline, 3 unlisted, 0 case-twins, 0 not-dos, 0 duplicate, "
                      "0 skipped, 0 path-twins, 0 directory, 2 broken-archive.\n");
}

// Without --archives nothing is opened: the report is the plain one.
TEST(ArchiveCheck, WithoutTheOptionNoArchiveIsOpened) {
  ArchiveBoard board;
  RunResult result = board.Check({"--check"});
  EXPECT_EQ(result.exitCode, 1);
  // BAD.ZIP is listed, so it goes unmentioned here, and the summary has no broken-archive count at
  // all.
  EXPECT_EQ(result.out, Unlisted(board, "CUT.ZIP") + Unlisted(board, "NEW.ZIP") +
                            Unlisted(board, "README.TXT") +
                            "Summary: 0 offline, 3 unlisted, 0 case-twins, 0 not-dos, "
                            "0 duplicate, 0 skipped, 0 path-twins, 0 directory.\n");
}

TEST(ArchiveCheck, JsonCarriesTheSuggestedLines) {
  ArchiveBoard board;
  RunResult result = board.Check({"--check", "--json", "--archives"});
  EXPECT_EQ(result.exitCode, 1);
  WriteFile(board.dir.At("report.json"), result.out);
  // repr shows the newline inside a suggested line as \n, which keeps each finding on one line of
  // output; get gives None for a finding without the key.
  ShellResult read = Shell(
      std::string(TFILE_PYTHON) +
      " -c 'import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
      "for f in d[\"findings\"]:\n"
      "  print(f[\"kind\"], f[\"dos_name\"], repr(f.get(\"suggested_line\")), sep=\"|\")\n"
      "print(d[\"counts\"][\"broken-archive\"], d[\"counts\"][\"unlisted\"])' " +
      Quoted(board.dir.At("report.json")));
  EXPECT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out,
            "unlisted|CUT.ZIP|'CUT.ZIP'\n"
            "unlisted|NEW.ZIP|'NEW.ZIP      Brand new game\\n+for four players'\n"
            "unlisted|README.TXT|'README.TXT'\n"
            "broken-archive|BAD.ZIP|None\n"
            "broken-archive|CUT.ZIP|None\n"
            "2 3\n");
}

// Every entry with what a change would touch (access times aside: reading
// sets them).
std::map<std::string, std::string>* snapshotInto = nullptr;
// nftw hands its callback no argument of the caller's, so the map to fill is reached through
// snapshotInto. Times are joined into nanoseconds, so that a rewrite within the same second still
// shows.
int Record(const char* path, const struct stat* info, int, struct FTW*) {
  (*snapshotInto)[path] = std::to_string(info->st_size) + " " +
                          std::to_string(info->st_mtim.tv_nsec + info->st_mtim.tv_sec * 1000000000) +
                          " " + std::to_string(info->st_ctim.tv_nsec + info->st_ctim.tv_sec * 1000000000) +
                          " " + std::to_string(info->st_mode);
  // Any other value would end the walk early.
  return 0;
}

TEST(ArchiveCheck, TheBoardIsLeftAsItWas) {
  ArchiveBoard board;
  board.Write();
  std::map<std::string, std::string> before, after;
  snapshotInto = &before;
  nftw(board.dir.path.c_str(), Record, 16, FTW_PHYS);
  std::map<std::string, std::string> bytes;
  for (const char* name : {"GAME.ZIP", "BAD.ZIP", "NEW.ZIP", "CUT.ZIP", "README.TXT"})
    bytes[name] = ReadFile(board.Path(name));
  // Check() would write the board anew and could change its times, so the run must go through
  // CheckAsItIs().
  RunResult result = board.CheckAsItIs({"--check", "--archives"});
  EXPECT_EQ(result.exitCode, 1);
  snapshotInto = &after;
  nftw(board.dir.path.c_str(), Record, 16, FTW_PHYS);
  // The paths are the keys, so a file added or removed breaks the equality just as a changed one
  // does.
  EXPECT_EQ(after, before);
  for (const auto& [name, content] : bytes) EXPECT_TRUE(ReadFile(board.Path(name)) == content) << name;
}

}  // namespace
