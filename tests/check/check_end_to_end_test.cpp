// tfile --check on whole boards: each kind of finding, a board where all is
// well, the JSON form read by Python, and a board left exactly as it was.

#include <ftw.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/board_fixture.h"
#include "support/sanitizers.h"

namespace {

// The usual board: two selected areas and a third, excluded one that shares
// the first one's download directory; area 2 keeps its listing file among
// its downloads. INCLUDE ALL leaves 4 to 10000 without records: expected.
struct CheckBoard : Board {
  CheckBoard() {
    Area("Games", "GAMES.LST", "GAMES");
    records.push_back({"Utilities", "C:\\BBS\\FILES\\UTILS\\FILES.BBS", "C:\\BBS\\FILES\\UTILS", 0});
    Area("Old games", "OLD.LST", "GAMES");
    config.insert(config.end(), {"INCLUDE ALL", "EXCLUDE 3"});
    Listing("bbs/lists/games.lst", CrLf({"| Games", "GAME.ZIP A game", "+ for two", ";note"}));
    Listing("bbs/Files/utils/Files.bbs", CrLf({"TOOL.ARJ Tools"}));
    Listing("bbs/lists/old.lst", CrLf({"OLD.ZIP An old game"}));
    Download("bbs/Files/Games/game.zip", 5220, Feb1995());
    Download("bbs/Files/Games/OLD.ZIP", 100, Feb1995());
    Download("bbs/Files/Games/.listing.tmp", 1, Feb1995());
    Download("bbs/Files/utils/tool.arj", 2000, Jun2003());
    MakeDirectories(OnC("bbs/Files/utils/sub"));
  }
  void Append(const std::string& relative, const std::string& line) {
    Listing(relative, ReadFile(OnC(relative)) + line + "\r\n");
  }
  RunResult Check(std::vector<std::string> arguments = {"--check"}) {
    Write();
    return CheckAsItIs(arguments);
  }
  RunResult CheckAsItIs(std::vector<std::string> arguments = {"--check"}) {
    return RunTfile(dir.path, arguments,
                    {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", today},
                     {"LANG", "C"}, {"LC_ALL", "C"}});
  }
  // "@" in an expected text stands for the host directory of drive C:.
  std::string Host(std::string text) const {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.At("c"));
    return text;
  }
};

// The summary line: every kind with its count, in the report's order.
std::string Summary(const std::map<std::string, int>& counts) {
  std::string line = "Summary:";
  const char* kinds[] = {"offline", "unlisted", "case-twins", "not-dos",
                         "duplicate", "skipped", "path-twins", "directory"};
  for (const char* kind : kinds) {
    auto found = counts.find(kind);
    line += std::string(line.size() > 8 ? ", " : " ") +
            std::to_string(found == counts.end() ? 0 : found->second) + " " + kind;
  }
  return line + ".\n";
}

TEST(CheckEndToEnd, ABoardWhereAllIsWellReportsNothing) {
  CheckBoard board;
  RunResult result = board.Check();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, Summary({}));
  EXPECT_EQ(result.err, "");
}

TEST(CheckEndToEnd, EachKindOfFinding) {
  const struct {
    const char* kind;
    std::function<void(CheckBoard&)> change;
    std::string lines;
  } cases[] = {
      {"offline", [](CheckBoard& b) { b.Append("bbs/lists/games.lst", "GONE.ZIP Gone"); },
       "offline area 1: GONE.ZIP (@/bbs/Files/Games/GONE.ZIP): listed, not on disk\n"},
      {"unlisted", [](CheckBoard& b) { b.Download("bbs/Files/utils/stray.zip", 1, Jun2003()); },
       "unlisted area 2: STRAY.ZIP (@/bbs/Files/utils/stray.zip): on disk, in no listing of "
       "its directory\n"},
      {"case-twins", [](CheckBoard& b) { b.Download("bbs/Files/Games/Game.Zip", 1, Jun2003()); },
       "case-twins area 1: GAME.ZIP (@/bbs/Files/Games/Game.Zip): host names Game.Zip, "
       "game.zip differ only in case; DOS reaches Game.Zip\n"},
      {"not-dos",
       [](CheckBoard& b) {
         b.Append("bbs/lists/games.lst", "LONGNAME.TEXT A long extension");
         b.Download("bbs/Files/Games/longname.text", 1, Jun2003());
       },
       "not-dos area 1: LONGNAME.TEXT (@/bbs/Files/Games/longname.text): the host name "
       "longname.text is no DOS name: longer than 3 characters after the dot\n"},
      {"duplicate",
       [](CheckBoard& b) {
         b.Append("bbs/Files/utils/Files.bbs", "GAME.ZIP The game again");
         b.Download("bbs/Files/utils/GAME.ZIP", 10, Jun2003());
       },
       "duplicate area 1: GAME.ZIP (@/bbs/Files/Games/game.zip): listed 2 times: area 1 5220 "
       "bytes, area 2 10 bytes; the sizes differ (also area 2)\n"},
      {"skipped",
       [](CheckBoard& b) {
         b.Area("Lost", "LOST.LST", "GAMES");
         b.config.push_back("INCLUDE 12000");
       },
       "skipped area 4: C:\\BBS\\LISTS\\LOST.LST (@/bbs/lists/LOST.LST): its listing file is "
       "missing\n"
       "skipped area 12000: C:\\PB\\FILECFG.PRO (@/pb/filecfg.pro): FILECFG.PRO has no record "
       "of this number\n"},
      {"path-twins", [](CheckBoard& b) { MakeDirectories(b.OnC("bbs/files/games")); },
       "path-twins area 1: C:\\BBS\\FILES (@/bbs/Files): host directories Files, files match it "
       "by case; Files is used (also area 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CheckBoard board;
    c.change(board);
    RunResult result = board.Check();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "");
    int count = static_cast<int>(std::count(c.lines.begin(), c.lines.end(), '\n'));
    EXPECT_EQ(result.out, board.Host(c.lines) + Summary({{c.kind, count}}));
  }
}

// INCLUDE 1-20 on a board of four records: the areas without a record are
// one line of the text, still counted one by one, and one finding each in
// the JSON; a listing file that is a directory is told as such.
TEST(CheckEndToEnd, SkippedAreasInARowAreOneLine) {
  CheckBoard board;
  board.records.push_back({"Folder", "C:\\BBS\\LISTS\\DIR.LST", "C:\\BBS\\FILES\\GAMES", 0});
  MakeDirectories(board.OnC("bbs/lists/dir.lst"));
  board.config = {"PROBOARD_PATH C:\\PB", "INCLUDE 1-20", "EXCLUDE 3"};

  RunResult text = board.Check();
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            board.Host("skipped area 4: C:\\BBS\\LISTS\\DIR.LST (@/bbs/lists/dir.lst): its "
                       "listing file is a directory\n"
                       "skipped areas 5-20: C:\\PB\\FILECFG.PRO (@/pb/filecfg.pro): FILECFG.PRO "
                       "has no record of this number\n") +
                Summary({{"skipped", 17}}));

  RunResult json = board.CheckAsItIs({"--check", "--json"});
  EXPECT_EQ(json.exitCode, 1);
  size_t findings = 0;
  for (size_t at = 0; (at = json.out.find("\"kind\": \"skipped\"", at)) != std::string::npos; ++at)
    ++findings;
  EXPECT_EQ(findings, 17u) << json.out;
}

std::string RunPython(const std::string& script, const std::string& file) {
  std::string command = "python3 -c '" + script + "' " + file;
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<no python3>";
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// The JSON document as Python's json module reads it, every field of every
// finding and the counts; findings under area 1 come first.
TEST(CheckEndToEnd, JsonReadByPython) {
  CheckBoard board;
  MakeDirectories(board.OnC("bbs/files/games"));
  board.Append("bbs/lists/games.lst", "G\x82NE.ZIP Gone");  // code page 437 é
  RunResult result = board.Check({"--check", "--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  WriteFile(board.dir.At("report.json"), result.out);
  std::string read = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
      "for f in d[\"findings\"]:\n"
      "  print(f[\"kind\"], f[\"area\"], f[\"areas\"], f[\"dos_name\"], f[\"host_path\"], "
      "f[\"detail\"], sep=\"|\")\n"
      "print(sorted(d[\"counts\"].items()))\n",
      board.dir.At("report.json"));
  EXPECT_EQ(read, board.Host("offline|1|[1]|G\xC3\xA9NE.ZIP|@/bbs/Files/Games/G\xC3\xA9NE.ZIP|"
                             "listed, not on disk\n"
                             "path-twins|1|[1, 2]|C:\\BBS\\FILES|@/bbs/Files|host directories "
                             "Files, files match it by case; Files is used\n"
                             "[('case-twins', 0), ('directory', 0), ('duplicate', 0), "
                             "('not-dos', 0), "
                             "('offline', 1), ('path-twins', 1), ('skipped', 0), "
                             "('unlisted', 0)]\n"));
}

// Every entry of a tree with what a change would touch: size, modification
// and change times, mode. Access times are left out: reading sets them.
std::map<std::string, std::string>* snapshotInto = nullptr;
int Record(const char* path, const struct stat* info, int, struct FTW*) {
  (*snapshotInto)[path] = std::to_string(info->st_size) + " " + std::to_string(info->st_mtim.tv_sec) +
                          "." + std::to_string(info->st_mtim.tv_nsec) + " " +
                          std::to_string(info->st_ctim.tv_sec) + "." +
                          std::to_string(info->st_ctim.tv_nsec) + " " + std::to_string(info->st_mode);
  return 0;
}
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  snapshotInto = &entries;
  nftw(root.c_str(), Record, 16, FTW_PHYS);
  return entries;
}

TEST(CheckEndToEnd, TheCheckChangesNothing) {
  CheckBoard board;
  board.Append("bbs/lists/games.lst", "GONE.ZIP Gone");
  board.Download("bbs/Files/utils/stray.zip", 1, Jun2003());
  board.Download("bbs/Files/Games/Game.Zip", 1, Jun2003());
  MakeDirectories(board.OnC("bbs/files/games"));
  board.Area("Lost", "LOST.LST", "GAMES");
  WriteFile(board.dir.At("ALLFILES.TXT"), "the old listing\r\n");
  board.Write();
  std::map<std::string, std::string> before = Snapshot(board.dir.path);
  for (auto arguments : {std::vector<std::string>{"--check"}, {"--check", "--json"}}) {
    RunResult result = board.CheckAsItIs(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out, "");
  }
  EXPECT_EQ(Snapshot(board.dir.path), before);
}

TEST(CheckEndToEnd, WhenTheCheckCannotBeMade) {
  const struct {
    const char* what;
    std::function<void(CheckBoard&)> change;
    std::string err;  // with # for the board's directory
  } cases[] = {
      {"no configuration file",
       [](CheckBoard& b) { std::remove(b.dir.At("TFILE.CFG").c_str()); },
       "\aTivok Configuration file not found!\n"
       "tfile: configuration file TFILE.CFG maps to #/TFILE.CFG: no such file; relative names "
       "are looked for in the current directory, #\n"},
      {"no area selected",
       [](CheckBoard& b) { WriteFile(b.dir.At("TFILE.CFG"), CrLf({"PROBOARD_PATH C:\\PB"})); },
       "\aNo area's INCLUDEd!\ntfile: TFILE.CFG (#/TFILE.CFG) has no INCLUDE line\n"},
      // The check stops at an input it cannot read: a report with a part
      // missing would show its files as unlisted. (A directory there is a
      // skipped area: SkippedAreasInARowAreOneLine.)
      {"a listing file that is a FIFO",
       [](CheckBoard& b) {
         std::remove(b.OnC("bbs/lists/games.lst").c_str());
         ASSERT_EQ(mkfifo(b.OnC("bbs/lists/games.lst").c_str(), 0644), 0);
       },
       "tfile: cannot read C:\\BBS\\LISTS\\GAMES.LST (@/bbs/lists/games.lst): Operation not "
       "supported\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckBoard board;
    board.Write();
    c.change(board);
    RunResult result = board.CheckAsItIs();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    std::string err = board.Host(c.err);
    for (size_t at; (at = err.find('#')) != std::string::npos;) err.replace(at, 1, board.dir.path);
    EXPECT_EQ(result.err, err);
  }
}

}  // namespace

namespace {

// Memory running out anywhere in the check is "could not check" (2), never
// the findings status 1; some limit lets it finish.
TEST(CheckEndToEnd, MemoryRunningOutIsNoFinding) {
  if (TFILE_SANITIZER_RESERVES_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit allows";
  CheckBoard board;
  Lines listing;
  for (int i = 0; i < 20000; ++i) listing.push_back("F" + std::to_string(i) + ".ZIP A file");
  board.Listing("bbs/lists/games.lst", CrLf(listing));
  board.Write();
  bool ranOut = false, finished = false;
  for (uint64_t megabytes = 4; megabytes <= 1024 && !finished; megabytes += 4) {
    SCOPED_TRACE("address space " + std::to_string(megabytes) + " MB");
    RunResult result = RunTfile(board.dir.path, {"--check"}, {{"TFILE_DRIVE_C", board.dir.At("c")}},
                                {.timeoutSeconds = 60, .addressSpace = megabytes << 20});
    ASSERT_FALSE(result.timedOut);
    if (result.exitCode == 127) continue;  // the loader itself found no room
    if (result.exitCode == 1) {  // 20,000 offline entries: the whole report
      finished = true;
      break;
    }
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.out, "");
    ranOut = ranOut || result.err == "tfile: out of memory; the check could not be made.\n";
  }
  EXPECT_TRUE(finished) << "no limit let the check finish";
  EXPECT_TRUE(ranOut) << "no limit made memory run out during the check";
}

}  // namespace
