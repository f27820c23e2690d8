// The real tfile on boards with broken, hostile or odd inputs and outputs.
// Whatever the fault, every run must end, change no input, write nothing but
// the named listings, and leave each listing either whole and right or as
// it was before.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"
#include "support/sanitizers.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

const std::string kPreamble = "Created by Tivok File 1.13 on Monday May 20, 2024 at 14:05";
const std::string kIndent(28, ' ');
const std::string kGame = "GAME.ZIP    " "    5K 01-02-95 " "A game";
constexpr unsigned kWatchdogSeconds = 30;

// Everything under a directory: regular files with their bytes, and the
// kind of every other entry. FIFOs are never opened.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = fs::relative(it->path(), root).string();
    fs::file_status status = it->symlink_status();
    if (fs::is_regular_file(status)) {
      entries[name] = "file:" + ReadFile(it->path().string());
    } else if (fs::is_directory(status)) {
      entries[name] = "directory";
    } else if (fs::is_fifo(status)) {
      entries[name] = "fifo";
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

// A board on drive C: (the host directory c/), run from the temporary
// directory, where TFILE.CFG and the listings are. By default one area,
// "Games", whose listing file holds one entry for a file on disk.
struct FaultBoard {
  TempDir dir;
  std::string fileCfg = FileCfgBytes(
      {{"Games", "C:\\BBS\\LISTS\\GAMES.LST", "C:\\BBS\\FILES\\GAMES"}});
  Lines config = {"PROBOARD_PATH C:\\PB", "INCLUDE 1"};
  std::map<std::string, std::string> environment = {
      {"TFILE_DRIVE_C", dir.At("c")},
      {"SOURCE_DATE_EPOCH", EpochOf(2024, 5, 20, 14, 5)},
      {"LANG", "C"}, {"LC_ALL", "C"}};
  bool writeFileCfg = true;  // false: the test put something else there

  FaultBoard() {
    WriteFile(OnC("bbs/lists/games.lst"), CrLf({"GAME.ZIP A game"}));
    MakeDownloadFile(OnC("bbs/files/games/game.zip"), 5 * 1024 + 100, LocalMoment(1995, 2, 1));
  }
  std::string OnC(const std::string& relative) const { return dir.At("c/" + relative); }

  // Runs tfile and checks what must hold whatever the fault: the run ends,
  // its exit code is 0 or (with a message) 1 or 2, and nothing on the board
  // but ALLFILES.TXT differs afterwards; after a failure not even that.
  RunResult Run(const RunLimits& limits = {.timeoutSeconds = kWatchdogSeconds}) {
    if (writeFileCfg) WriteFile(OnC("pb/FILECFG.PRO"), fileCfg);
    WriteFile(dir.At("TFILE.CFG"), CrLf(config));
    std::map<std::string, std::string> before = Snapshot(dir.path);
    RunResult result = RunTfile(dir.path, {}, environment, limits);
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    std::map<std::string, std::string> after = Snapshot(dir.path);
    if (result.exitCode == 0) {
      EXPECT_TRUE(OnlyWarnings(result.err)) << result.err;
      EXPECT_EQ(after["ALLFILES.TXT"].rfind("file:" + kPreamble + "\r\n", 0), 0u);
      before.erase("ALLFILES.TXT");
      after.erase("ALLFILES.TXT");
    } else {
      // 2: TFILE.CFG itself cannot be read.
      bool configuration = result.err.rfind("tfile: cannot read TFILE.CFG ", 0) == 0;
      EXPECT_EQ(result.exitCode, configuration ? 2 : 1);
      bool named = result.err.find("; the old listing is left as it was.") != std::string::npos ||
                   result.err.find("; nothing was changed.") != std::string::npos ||
                   result.err.find("; the old outputs are left as they were.") !=
                       std::string::npos ||
                   result.err.rfind("tfile: cannot read ", 0) == 0;
      EXPECT_TRUE(named) << result.err;
    }
    EXPECT_TRUE(before == after) << "the run changed files it was not asked to write";
    return result;
  }
  std::string Read(const std::string& relative) const { return ReadFile(dir.At(relative)); }
};

// The all-files listing of one area "Games" (area 1) with the given lines.
std::string GamesListing(const Lines& section, int files, int kilobytes) {
  std::string box = "\xC9" + std::string(76, '\xCD') + "\xBB";
  std::string bottom = "\xC8" + std::string(76, '\xCD') + "\xBC";
  std::string name = "\xBA -==\xF0\xF0\xF0==- " + std::string(24, ' ') + "Games" +
                     std::string(26, ' ') + "-==\xF0\xF0\xF0==- \xBA";
  Lines lines = {kPreamble, "", "", box, name, bottom, "Areanumber: 1", ""};
  lines.insert(lines.end(), section.begin(), section.end());
  std::string k = std::to_string(kilobytes), n = std::to_string(files);
  lines.insert(lines.end(), {"", "Totals for this area: " + k + " KBytes in " + n + " files.", "",
                             "This list contains " + n + " files. They total to " + k +
                                 " Kbytes."});
  return CrLf(lines);
}

// The listing of a run that found no valid area.
const std::string kFrameOnly =
    CrLf({kPreamble, "", "", "This list contains 0 files. They total to 0 Kbytes."});

struct UnwritableCase {
  const char* what;
  Lines names;  // ALLFILES (and NEWFILES) lines
  std::function<void(FaultBoard&)> prepare;
  uint64_t fileSizeLimit;
  std::string message;  // how standard error begins
};

// Listings that cannot be made: a missing directory, a path through a
// regular file, a name that is a directory or a FIFO (which must not make
// the run wait for a reader), and a full disk. Each run stops with exit 1,
// names the listing, and leaves the old listings and every input as they
// were, with no temporary file left over.
TEST(Faults, ListingsThatCannotBeWrittenLeaveEverythingAsItWas) {
  auto nothing = [](FaultBoard&) {};
  const UnwritableCase cases[] = {
      {"directory missing", {"ALLFILES C:\\OUT\\ALLFILES.TXT"}, nothing, 0,
       "tfile: cannot create C:\\OUT\\ALLFILES.TXT ("},
      {"directory is a regular file", {"ALLFILES C:\\BBS\\LISTS\\GAMES.LST\\ALLFILES.TXT"},
       nothing, 0, "tfile: cannot create C:\\BBS\\LISTS\\GAMES.LST\\ALLFILES.TXT ("},
      {"name is a directory", {"ALLFILES C:\\BBS"}, nothing, 0,
       "tfile: cannot create C:\\BBS ("},
      {"name is a FIFO", {"ALLFILES LIST.FIFO"},
       [](FaultBoard& b) { ASSERT_EQ(mkfifo(b.dir.At("LIST.FIFO").c_str(), 0644), 0); }, 0,
       "tfile: cannot create LIST.FIFO ("},
      {"new-files name is a FIFO", {"NEWFILES NEW.FIFO", "NEWDAYS 7"},
       [](FaultBoard& b) { ASSERT_EQ(mkfifo(b.dir.At("NEW.FIFO").c_str(), 0644), 0); }, 0,
       "tfile: cannot create NEW.FIFO ("},
      {"disk full", {}, nothing, 200, "tfile: cannot write ALLFILES.TXT ("},
  };
  for (const UnwritableCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultBoard board;
    board.config.insert(board.config.end(), c.names.begin(), c.names.end());
    WriteFile(board.dir.At("ALLFILES.TXT"), "the old listing\r\n");
    c.prepare(board);

    RunResult result = board.Run({.timeoutSeconds = kWatchdogSeconds,
                                  .fileSizeLimit = c.fileSizeLimit});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(board.Read("ALLFILES.TXT"), "the old listing\r\n");
  }
}

struct ReadFaultCase {
  const char* what;
  std::function<void(FaultBoard&)> prepare;
  std::function<std::string(const FaultBoard&)> message;  // all of standard error
  bool unprivileged = false;  // a mode refuses only a user that is not root
};

// uid 65534 when the tests run as root, so that file modes refuse access
// as they do for a sysop's account.
int NobodyWhenRoot() { return geteuid() == 0 ? 65534 : -1; }

// Why uid 65534 cannot run tfile here (the tests then skip), or "".
std::string NobodyProblem() { return geteuid() == 0 ? UnprivilegedRunProblem() : ""; }

std::string CannotRead(const std::string& dosName, const std::string& hostPath,
                       const char* reason) {
  return "tfile: cannot read " + dosName + " (" + hostPath + "): " + reason + "\n";
}

// Inputs that are there but cannot be read: each run stops with exit 1 and
// one message naming the input, its host path and the reason, and leaves
// both old listings and every input as they were, with no temporary file.
TEST(Faults, InputsThatCannotBeReadStopTheRunAndChangeNothing) {
  const char* const kGamesDos = "C:\\BBS\\LISTS\\GAMES.LST";
  const char* const kFileCfgDos = "C:\\PB\\FILECFG.PRO";
  auto seam = [](const char* name) {
    return [name](FaultBoard& b) { b.environment["TFILE_TEST_READ_FAULT"] = name; };
  };
  auto listingAt = [](const char* path) {
    return [path](FaultBoard& b) {
      b.fileCfg = FileCfgBytes({{"Games", path, "C:\\BBS\\FILES\\GAMES"}});
    };
  };
  auto replaceListing = [](bool fifo) {
    return [fifo](FaultBoard& b) {
      std::string list = b.OnC("bbs/lists/games.lst");
      std::filesystem::remove(list);
      if (fifo) {
        ASSERT_EQ(mkfifo(list.c_str(), 0644), 0);
      } else {
        MakeDirectories(list);
      }
    };
  };
  auto mode = [](const char* relative, mode_t bits) {
    return [relative, bits](FaultBoard& b) {
      WriteFile(b.OnC("pb/FILECFG.PRO"), b.fileCfg);
      ASSERT_EQ(chmod(b.OnC(relative).c_str(), bits), 0);
    };
  };
  const ReadFaultCase cases[] = {
      {"listing whose reads fail (/proc/self/mem)", listingAt("/proc/self/mem"),
       [](const FaultBoard&) {
         return CannotRead("/PROC/SELF/MEM", "/proc/self/mem", "Input/output error");
       }},
      {"a read of the listing fails", seam("games.lst"),
       [&](const FaultBoard& b) {
         return CannotRead(kGamesDos, b.OnC("bbs/lists/games.lst"), "Input/output error");
       }},
      {"a read of FILECFG.PRO fails", seam("FILECFG.PRO"),
       [&](const FaultBoard& b) {
         return CannotRead(kFileCfgDos, b.OnC("pb/FILECFG.PRO"), "Input/output error");
       }},
      {"listing is a directory", replaceListing(false),
       [&](const FaultBoard& b) {
         return "tfile: cannot read area 1 \"Games\": its listing file " + std::string(kGamesDos) +
                " (" + b.OnC("bbs/lists/games.lst") + ") is a directory\n";
       }},
      {"listing is a FIFO", replaceListing(true),
       [&](const FaultBoard& b) {
         return CannotRead(kGamesDos, b.OnC("bbs/lists/games.lst"), "Operation not supported");
       }},
      {"listing at mode 000", mode("bbs/lists/games.lst", 0),
       [&](const FaultBoard& b) {
         return CannotRead(kGamesDos, b.OnC("bbs/lists/games.lst"), "Permission denied");
       },
       true},
      {"directory of the listing cannot be listed", mode("bbs/lists", 0311),
       [&](const FaultBoard& b) {
         return CannotRead(kGamesDos, b.OnC("bbs/lists"), "Permission denied");
       },
       true},
      {"FILECFG.PRO at mode 000", mode("pb/FILECFG.PRO", 0),
       [&](const FaultBoard& b) {
         return CannotRead(kFileCfgDos, b.OnC("pb/FILECFG.PRO"), "Permission denied");
       },
       true},
      {"FILECFG.PRO is a directory",
       [](FaultBoard& b) {
         b.writeFileCfg = false;
         MakeDirectories(b.OnC("pb/FILECFG.PRO"));
       },
       [&](const FaultBoard& b) {
         return CannotRead(kFileCfgDos, b.OnC("pb/FILECFG.PRO"), "Is a directory");
       },
       true},
      {"ProBoard directory cannot be listed", mode("pb", 0311),
       [&](const FaultBoard& b) { return CannotRead(kFileCfgDos, b.OnC("pb"), "Permission denied"); },
       true},
  };
  std::string skipped;  // the cases that need uid 65534 when it cannot run tfile
  for (const ReadFaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged && !NobodyProblem().empty()) {
      skipped += std::string(skipped.empty() ? "" : ", ") + c.what;
      continue;
    }
    FaultBoard board;
    board.config.insert(board.config.end(), {"NEWFILES NEWFILES.TXT", "NEWDAYS 7"});
    WriteFile(board.dir.At("ALLFILES.TXT"), "the old listing\r\n");
    WriteFile(board.dir.At("NEWFILES.TXT"), "the old new files\r\n");
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0777), 0);  // the listings' directory
    c.prepare(board);

    RunResult result = board.Run({.timeoutSeconds = kWatchdogSeconds,
                                  .userId = c.unprivileged ? NobodyWhenRoot() : -1});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message(board));
    EXPECT_EQ(board.Read("ALLFILES.TXT"), "the old listing\r\n");
    EXPECT_EQ(board.Read("NEWFILES.TXT"), "the old new files\r\n");
  }
  if (!skipped.empty()) GTEST_SKIP() << NobodyProblem() << ": not run: " << skipped;
}

// A configuration file that is there but cannot be read: exit 2, a message
// naming it and the reason, and nothing made.
TEST(Faults, ConfigurationThatCannotBeReadStopsBeforeAnything) {
  if (std::string problem = NobodyProblem(); !problem.empty()) GTEST_SKIP() << problem;
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void(FaultBoard&)> prepare;
    std::string message;
  } cases[] = {
      {"mode 000", {}, [](FaultBoard& b) { chmod(b.dir.At("TFILE.CFG").c_str(), 0); },
       CannotRead("TFILE.CFG", "./TFILE.CFG", "Permission denied")},
      {"named by /C, mode 000", {"/Cother.cfg"},
       [](FaultBoard& b) {
         WriteFile(b.dir.At("other.cfg"), CrLf(b.config));
         chmod(b.dir.At("other.cfg").c_str(), 0);
       },
       CannotRead("OTHER.CFG", "./other.cfg", "Permission denied")},
      {"a read fails", {}, [](FaultBoard& b) { b.environment["TFILE_TEST_READ_FAULT"] = "TFILE.CFG"; },
       CannotRead("TFILE.CFG", "./TFILE.CFG", "Input/output error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultBoard board;
    WriteFile(board.OnC("pb/FILECFG.PRO"), board.fileCfg);
    WriteFile(board.dir.At("TFILE.CFG"), CrLf(board.config));
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0777), 0);
    c.prepare(board);
    std::map<std::string, std::string> before = Snapshot(board.dir.path);

    RunResult result = RunTfile(board.dir.path, c.arguments, board.environment,
                                {.timeoutSeconds = kWatchdogSeconds, .userId = NobodyWhenRoot()});

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, c.message);
    EXPECT_TRUE(Snapshot(board.dir.path) == before);
  }
}

// A download directory the host refuses to list is no failure: its entries
// are offline, as they always were, and the sysop is told.
TEST(Faults, DownloadDirectoryThatCannotBeListedGivesOfflineEntries) {
  if (std::string problem = NobodyProblem(); !problem.empty()) GTEST_SKIP() << problem;
  FaultBoard board;
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0777), 0);
  ASSERT_EQ(chmod(board.OnC("bbs/files/games").c_str(), 0311), 0);

  RunResult result = board.Run({.timeoutSeconds = kWatchdogSeconds, .userId = NobodyWhenRoot()});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            GamesListing({"GAME.ZIP    " "   *OFFLINE*    " "A game"}, 1, 0));
  EXPECT_EQ(result.err, "tfile: warning: cannot read the download directory " +
                            board.OnC("bbs/files/games") + ": its files are shown as offline\n");
}

// However few descriptors the run may open, it never takes a listing it
// could not open as absent or empty, and never reports "Permission denied"
// for it: from a limit just high enough to start up to one that lets it
// finish, every run either fails with "Too many open files" or lists the
// board.
TEST(Faults, TooManyOpenFilesIsNamedAsSuch) {
  // The run inherits what the test runner holds open, and its loader needs
  // a descriptor or two beyond that.
  uint64_t inherited = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++inherited;
  }
  bool listingNamed = false;
  for (uint64_t limit = inherited + 2; limit <= inherited + 16; ++limit) {
    SCOPED_TRACE("open files " + std::to_string(limit));
    FaultBoard board;
    // The listing beside the files: the last descriptor the run opens is the
    // listing's, once its directory has been read.
    board.fileCfg =
        FileCfgBytes({{"Games", "C:\\BBS\\FILES\\GAMES\\GAMES.LST", "C:\\BBS\\FILES\\GAMES"}});
    WriteFile(board.OnC("bbs/files/games/games.lst"), CrLf({"GAME.ZIP A game"}));
    WriteFile(board.dir.At("ALLFILES.TXT"), "the old listing\r\n");

    RunResult result = board.Run({.timeoutSeconds = kWatchdogSeconds, .openFiles = limit});

    if (result.exitCode == 0) {
      EXPECT_EQ(board.Read("ALLFILES.TXT"), GamesListing({kGame}, 1, 5));
      break;
    }
    EXPECT_NE(result.err.find(": Too many open files"), std::string::npos) << result.err;
    EXPECT_EQ(board.Read("ALLFILES.TXT"), "the old listing\r\n");
    listingNamed = listingNamed ||
                   result.err == CannotRead("C:\\BBS\\FILES\\GAMES\\GAMES.LST",
                                            board.OnC("bbs/files/games/games.lst"),
                                            "Too many open files");
  }
  EXPECT_TRUE(listingNamed) << "no limit made the open of the listing fail";
}

// However little memory the run may have, it never aborts: from a limit
// just high enough to start up to one that lets it finish, every run either
// lists the board or ends with a message and exit 1, the old listing kept
// and no temporary left.
TEST(Faults, MemoryRunningOutEndsTheRunLikeAFailedWrite) {
  if (TFILE_SANITIZER_RESERVES_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit allows";
  FaultBoard board;
  Lines listing;
  for (int i = 0; i < 20000; ++i) {
    std::string name = "F" + std::to_string(100000 + i) + ".ZIP";
    listing.push_back(name + " A file with a description of some length, to be wrapped or not");
    if (i % 2 == 0) MakeDownloadFile(board.OnC("bbs/files/games/" + name), 1024, LocalMoment(1995, 2, 1));
  }
  WriteFile(board.OnC("bbs/lists/games.lst"), CrLf(listing));
  WriteFile(board.OnC("pb/FILECFG.PRO"), board.fileCfg);
  WriteFile(board.dir.At("TFILE.CFG"), CrLf(board.config));
  WriteFile(board.dir.At("ALLFILES.TXT"), "the old listing\r\n");
  bool ranOut = false, finished = false;
  for (uint64_t megabytes = 4; megabytes <= 1024 && !finished; megabytes += 4) {
    SCOPED_TRACE("address space " + std::to_string(megabytes) + " MB");
    RunResult result = RunTfile(board.dir.path, {}, board.environment,
                                {.timeoutSeconds = kWatchdogSeconds,
                                 .addressSpace = megabytes << 20});
    ASSERT_FALSE(result.timedOut);
    if (result.exitCode == 127) continue;  // the loader itself found no room
    if (result.exitCode == 0) {
      finished = true;
      break;
    }
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(board.Read("ALLFILES.TXT"), "the old listing\r\n");
    EXPECT_EQ(ListDirectory(board.dir.path), "ALLFILES.TXT\nTFILE.CFG\nc\n");
    ranOut = ranOut || result.err == "tfile: out of memory; the old outputs are left as they were.\n";
  }
  EXPECT_TRUE(finished) << "no limit let the run finish";
  EXPECT_TRUE(ranOut) << "no limit made memory run out during the run";
}

struct FileCfgCase {
  const char* what;
  std::string bytes;
  std::string include;
  std::string listing;
};

std::string RandomBytes(size_t size) {
  std::mt19937 generator(20240520);  // fixed: the same bytes on every run
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// FILECFG.PRO in bad shape: empty, cut in the middle of a record (which is
// not counted), or random bytes with every area selected. The run lists
// what the whole records hold and nothing else.
TEST(Faults, BrokenFileCfgListsOnlyWholeValidRecords) {
  const AreaRecordSpec games = {"Games", "C:\\BBS\\LISTS\\GAMES.LST", "C:\\BBS\\FILES\\GAMES"};
  const FileCfgCase cases[] = {
      {"empty", "", "INCLUDE ALL", kFrameOnly},
      {"cut mid-record", FileCfgBytes({games, games, games}).substr(0, 2 * 266 + 100),
       "INCLUDE 3", kFrameOnly},
      {"random bytes", RandomBytes(20 * 266 + 17), "INCLUDE ALL", kFrameOnly},
      {"whole record before a cut one", FileCfgBytes({games, games}).substr(0, 266 + 265),
       "INCLUDE 1-2", GamesListing({kGame}, 1, 5)},
  };
  for (const FileCfgCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultBoard board;
    board.fileCfg = c.bytes;
    board.config = {"PROBOARD_PATH C:\\PB", c.include};

    RunResult result = board.Run();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(board.Read("ALLFILES.TXT"), c.listing);
  }
}

// 10,000 records, all valid, with INCLUDE ALL: every one of them, the
// 10,000th included, gets its section, and the listing ends whole.
TEST(Faults, TenThousandAreasAreAllListed) {
  FaultBoard board;
  std::vector<AreaRecordSpec> records(
      10000, {"Games", "C:\\BBS\\LISTS\\GAMES.LST", "C:\\BBS\\FILES\\GAMES"});
  board.fileCfg = FileCfgBytes(records);
  board.config = {"PROBOARD_PATH C:\\PB", "INCLUDE ALL"};

  RunResult result = board.Run({.timeoutSeconds = 300});

  EXPECT_EQ(result.exitCode, 0);
  std::string box = "\xC9" + std::string(76, '\xCD') + "\xBB";
  std::string bottom = "\xC8" + std::string(76, '\xCD') + "\xBC";
  std::string name = "\xBA -==\xF0\xF0\xF0==- " + std::string(24, ' ') + "Games" +
                     std::string(26, ' ') + "-==\xF0\xF0\xF0==- \xBA";
  Lines lines = {kPreamble, ""};
  for (int number = 1; number <= 10000; ++number)
    lines.insert(lines.end(), {"", box, name, bottom, "Areanumber: " + std::to_string(number), "",
                               kGame, "", "Totals for this area: 5 KBytes in 1 files."});
  lines.insert(lines.end(), {"", "This list contains 10000 files. They total to 50000 Kbytes."});
  std::string expected = CrLf(lines);
  std::string actual = board.Read("ALLFILES.TXT");
  // Compared as a whole, but reported at the first difference only.
  size_t differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end())
                      .first - actual.begin();
  EXPECT_TRUE(actual == expected) << "first difference at byte " << differ << ": "
                                  << actual.substr(differ, 40);
}

struct ContentCase {
  const char* what;
  std::string bytes;
  Lines section;
  int files, kilobytes;
};

// Listing files no editor would write: NUL bytes (also inside a name, which
// must not be cut at the NUL and found as another file), bytes above 127,
// lines of 10,000 characters (kept to 255), no line end at all, and ^Z
// alone or in the middle of a line.
TEST(Faults, ListingFilesWithOddBytesAreReadToTheirEnd) {
  std::string longWord = "GAME.ZIP " + std::string(9991, 'x') + "\r\n";
  std::string longOther = "|" + std::string(9999, 'y') + "\r\n";
  std::string longWords = "LONG.ZIP ";
  while (longWords.size() < 10000) longWords += "abcd ";
  // Kept to 255 characters, the description is 49 words "abcd" and an "a";
  // ten words fill a line of width 52.
  std::string tenWords = "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd";
  const ContentCase cases[] = {
      {"NUL bytes", "GAME.ZIP A\0game\r\n\0 after a NUL\r\nGA\0ME.ZIP cut\r\n"s,
       {"GAME.ZIP    " "    5K 01-02-95 " "A\0game"s, "\0 after a NUL"s,
        "GA\0ME.ZIP   " "   *OFFLINE*    " "cut"s},
       2, 5},
      {"bytes above 127", "\x80\xFF high start\r\nGAME.ZIP \xC9\xCD\xBB box \xE9t\xE9\r\n",
       {"\x80\xFF high start", "GAME.ZIP    " "    5K 01-02-95 " "\xC9\xCD\xBB box \xE9t\xE9"},
       1, 5},
      // One word of 246 characters stands alone on the second line, which
      // is cut to 255 characters like every line.
      {"lines of 10,000 characters", longWord + longOther + "+ after\r\n",
       {"GAME.ZIP    " "    5K 01-02-95 ", kIndent + std::string(227, 'x'),
        "|" + std::string(254, 'y'), kIndent + " after"},
       1, 5},
      {"10,000 characters of words", longWords + "\r\n",
       {"LONG.ZIP    " "   *OFFLINE*    " + tenWords, kIndent + tenWords, kIndent + tenWords,
        kIndent + tenWords, kIndent + tenWords.substr(0, 44) + " a"},
       1, 0},
      {"no line end", "GAME.ZIP A game", {kGame}, 1, 5},
      {"only ^Z", "\x1a", {}, 0, 0},
      {"^Z inside a line", "GAME.ZIP A game\x1a+ never read\r\n", {kGame}, 1, 5},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultBoard board;
    WriteFile(board.OnC("bbs/lists/games.lst"), c.bytes);
    WriteFile(board.OnC("bbs/files/games/GA"), "not the file named");

    RunResult result = board.Run();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(board.Read("ALLFILES.TXT"), GamesListing(c.section, c.files, c.kilobytes));
  }
}

// A CR LF pair is one line end wherever the reads of the file split it,
// and a CR alone stays one line end without taking the next character.
TEST(Faults, LineEndsSplitAcrossReadsAreOneLineEnd) {
  for (size_t position : {4095u, 65534u, 65535u, 65536u, 131071u}) {
    for (const char* end : {"\r\n", "\r"}) {
      SCOPED_TRACE("CR at byte " + std::to_string(position) + (end[1] ? " with LF" : " alone"));
      FaultBoard board;
      std::string bytes = "|" + std::string(position - 1, 'a') + end + "GAME.ZIP A game\r\n";
      ASSERT_EQ(bytes[position], '\r');
      WriteFile(board.OnC("bbs/lists/games.lst"), bytes);

      RunResult result = board.Run();

      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(board.Read("ALLFILES.TXT"),
                GamesListing({"|" + std::string(254, 'a'), kGame}, 1, 5));
    }
  }
}

// A header or footer that is a directory or a FIFO cannot be read as text:
// the run neither waits for a writer nor leaves it out, but stops at it
// before anything is made.
TEST(Faults, HeaderOrFooterThatIsNoRegularFileStopsTheRun) {
  for (const char* keyword : {"HEADER", "FOOTER"}) {
    for (bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(keyword) + (fifo ? " FIFO" : " directory"));
      FaultBoard board;
      board.config.push_back(std::string(keyword) + " FRAME.TXT");
      if (fifo) {
        ASSERT_EQ(mkfifo(board.dir.At("FRAME.TXT").c_str(), 0644), 0);
      } else {
        MakeDirectories(board.dir.At("FRAME.TXT"));
      }

      RunResult result = board.Run();

      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "tfile: cannot read FRAME.TXT (./FRAME.TXT): " +
                                std::string(fifo ? "Operation not supported" : "Is a directory") +
                                "\n");
      EXPECT_FALSE(PathExists(board.dir.At("ALLFILES.TXT")));
    }
  }
}

// File entry names with "\\", "/" or a drive would reach files outside the
// area's download directory; they are offline even though such a file
// exists. Lines that begin with "." are no file entries and are copied.
TEST(Faults, EntryNamesCannotReachOutsideTheirDirectory) {
  FaultBoard board;
  MakeDirectories(board.OnC("bbs/files/games/A"));
  MakeDownloadFile(board.OnC("bbs/files/S"), 4096, LocalMoment(1995, 2, 1));
  MakeDownloadFile(board.OnC("S"), 4096, LocalMoment(1995, 2, 1));
  MakeDownloadFile(board.OnC("bbs/files/games/G.ZIP"), 4096, LocalMoment(1995, 2, 1));
  WriteFile(board.OnC("bbs/lists/games.lst"), CrLf({"A\\..\\..\\S backslashes",
                                                    "A/../../S slashes",
                                                    "A/../G.ZIP back inside",
                                                    "C:S a drive",
                                                    "..\\S dots first",
                                                    "../S dots first"}));

  RunResult result = board.Run();

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(board.Read("ALLFILES.TXT"),
            GamesListing({"A\\..\\..\\S   " "   *OFFLINE*    " "backslashes",
                          "A/../../S   " "   *OFFLINE*    " "slashes",
                          "A/../G.ZIP  " "   *OFFLINE*    " "back inside",
                          "C:S         " "   *OFFLINE*    " "a drive",
                          "..\\S dots first",
                          "../S dots first"},
                         4, 0));
}

// The faults above are made by the test build of the program only: the
// installed one holds no seam, not even the names of their variables.
TEST(Faults, TheInstalledProgramHasNoFaultSeams) {
  EXPECT_EQ(ReadFile(TFILE_BINARY).find("TFILE_TEST_"), std::string::npos);
  std::string seams = ReadFile(TFILE_SEAMS_BINARY);
  EXPECT_NE(seams.find("TFILE_TEST_FAULT"), std::string::npos);
  EXPECT_NE(seams.find("TFILE_TEST_READ_FAULT"), std::string::npos);
}

}  // namespace
