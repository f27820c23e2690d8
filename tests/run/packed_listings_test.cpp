// The packed listings (ALLFILES_ZIP, NEWFILES_ZIP) of the real tfile: ZIPs
// that other tools read, holding the listings byte for byte and a
// FILE_ID.DIZ; equal runs give equal bytes; replaced with every other
// output, or not at all.

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run/board_fixture.h"
#include "support/shell.h"

namespace {

const Lines kNewEntry = {"NEW.ZIP     " "    0K 19-05-24 " "Brand new"};
const Lines kOldEntry = {"OLD.ZIP     " "    5K 01-02-95 " "An old game"};

// One area, "Games", with a file of the last days and an old one; both
// listings and both ZIPs in OUT\ unless a case moves them.
struct PackedBoard : Board {
  PackedBoard() {
    Area("Games", "GAMES.LST", "GAMES");
    config.insert(config.end(),
                  {"ALLFILES OUT\\ALLFILES.TXT", "NEWFILES OUT\\NEWFILES.TXT", "NEWDAYS 7",
                   "BOARD_NAME The Test BBS", "ALLFILES_ZIP OUT\\ALLFILES.ZIP",
                   "NEWFILES_ZIP OUT\\NEWFILES.ZIP", "INCLUDE 1"});
    Listing("bbs/lists/games.lst", CrLf({"NEW.ZIP Brand new", "OLD.ZIP An old game"}));
    Download("bbs/Files/games/new.zip", 100, LocalMoment(2024, 5, 19));
    Download("bbs/Files/games/old.zip", 5 * 1024 + 100, Feb1995());
    MakeDirectories(dir.At("out"));
  }
  RunResult RunWith(const std::map<std::string, std::string>& more = {},
                    const RunLimits& limits = {.timeoutSeconds = 60}) {
    Write();
    std::map<std::string, std::string> environment = {
        {"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", today}, {"LANG", "C"},
        {"LC_ALL", "C"}};
    for (const auto& [name, value] : more) environment[name] = value;
    return RunTfile(dir.path, {}, environment, limits);
  }
};

// The listings of the board, from the rules: every entry in the all-files
// listing (5320 bytes: 5 KB), the one of the last 7 days in the other.
std::string AllFiles() {
  Lines section = kNewEntry;
  section.insert(section.end(), kOldEntry.begin(), kOldEntry.end());
  return Document({{kPreamble, ""}, Box(1, "Games"), section,
                   {"", "Totals for this area: 5 KBytes in 2 files.", "",
                    "This list contains 2 files. They total to 5 Kbytes."}});
}

std::string NewFiles() {
  return Document({{kPreamble, "Newfiles listing for the last 7 days.", ""}, Box(1, "Games"),
                   kNewEntry,
                   {"", "Totals for this area: 0 Kbytes in 1 new files.", "",
                    "This list contains 1 new files. They total to 0 Kbytes."}});
}

const std::string kAllDiz =
    "The Test BBS\r\nAll files (ALLFILES.TXT)\r\nMade 2024-05-20\r\n2 files, 5 KB\r\n";
const std::string kNewDiz =
    "The Test BBS\r\nNew files (NEWFILES.TXT)\r\nMade 2024-05-20\r\n1 files, 0 KB\r\n";

// What Python's zipfile finds in a ZIP: every member's name, method and
// time, one a line, after its own check of every member's CRC; each
// member's bytes are left in <zip>.<name>.
ShellResult ReadWithPython(const std::string& zip) {
  return Shell(std::string(TFILE_PYTHON) +
               " -c 'import sys, zipfile\n"
               "z = zipfile.ZipFile(sys.argv[1])\n"
               "assert z.testzip() is None\n"
               "for i in z.infolist():\n"
               "  print(i.filename, i.compress_type, i.date_time)\n"
               "  open(sys.argv[1] + \".\" + i.filename, \"wb\").write(z.read(i))' " +
               Quoted(zip));
}

// The ZIP at `relative` holds `member` with the listing's bytes and the
// DIZ, both at the run's time (14:05 UTC), and unzip finds it sound.
void ExpectPacked(const Board& board, const std::string& relative, const std::string& member,
                  const std::string& listing, const std::string& diz) {
  SCOPED_TRACE(relative);
  const std::string zip = board.dir.At(relative);
  ShellResult unzip = Shell("unzip -t " + Quoted(zip));
  EXPECT_EQ(unzip.status, 0) << unzip.out;
  ShellResult python = ReadWithPython(zip);
  ASSERT_EQ(python.status, 0) << python.out;
  EXPECT_EQ(python.out, member + " 8 (2024, 5, 20, 14, 5, 0)\nFILE_ID.DIZ 8 (2024, 5, 20, 14, 5, 0)\n");
  EXPECT_TRUE(ReadFile(zip + "." + member) == listing);
  EXPECT_EQ(ReadFile(zip + ".FILE_ID.DIZ"), diz);
  std::filesystem::remove(zip + "." + member);
  std::filesystem::remove(zip + ".FILE_ID.DIZ");
}

TEST(PackedListings, HoldTheListingsByteForByteAndSayWhatTheyAre) {
  PackedBoard board;
  RunResult result = board.RunWith();
  ExpectFinished(result, "This list contains 2 files. They total to 5 Kbytes.",
                 "This list contains 1 new files. They total to 0 Kbytes.");
  ASSERT_EQ(board.Read("out/ALLFILES.TXT"), AllFiles());
  ASSERT_EQ(board.Read("out/NEWFILES.TXT"), NewFiles());
  ExpectPacked(board, "out/ALLFILES.ZIP", "ALLFILES.TXT", AllFiles(), kAllDiz);
  ExpectPacked(board, "out/NEWFILES.ZIP", "NEWFILES.TXT", NewFiles(), kNewDiz);
  EXPECT_EQ(ListDirectory(board.dir.At("out")),
            "ALLFILES.TXT\nALLFILES.ZIP\nNEWFILES.TXT\nNEWFILES.ZIP\n");
  // The log's last line names them with the listings' counts.
  EXPECT_NE(result.out.find("; OUT\\ALLFILES.ZIP (" +
                            std::filesystem::canonical(board.dir.At("out")).string() +
                            "/ALLFILES.ZIP) 2 files 5 KB; "),
            std::string::npos)
      << result.out;
}

// The member keeps its 8.3 name whatever the listing is called; without
// BOARD_NAME the DIZ begins with what it holds.
TEST(PackedListings, TheMemberNameIsFixedAndTheBoardNameOptional) {
  PackedBoard board;
  board.config = {"PROBOARD_PATH C:\\PB", "ALLFILES out\\Every File.txt",
                  "ALLFILES_ZIP out\\files.zip", "INCLUDE 1"};
  RunResult result = board.RunWith();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "EVERY FILE.TXT\nFILES.ZIP\n");
  ExpectPacked(board, "out/FILES.ZIP", "ALLFILES.TXT", board.Read("out/EVERY FILE.TXT"),
               "All files (ALLFILES.TXT)\r\nMade 2024-05-20\r\n2 files, 5 KB\r\n");
}

// Two runs at the same SOURCE_DATE_EPOCH: the same bytes, though the files
// were written at other moments; a later day changes them (its DIZ, its
// member times).
TEST(PackedListings, EqualRunsGiveEqualBytes) {
  PackedBoard board;
  ASSERT_EQ(board.RunWith().exitCode, 0);
  const std::string all = board.Read("out/ALLFILES.ZIP");
  const std::string fresh = board.Read("out/NEWFILES.ZIP");
  sleep(2);
  RunResult again = board.RunWith();
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(board.Read("out/ALLFILES.ZIP") == all);
  EXPECT_TRUE(board.Read("out/NEWFILES.ZIP") == fresh);
  board.today = EpochOf(2024, 5, 21, 14, 5);
  ASSERT_EQ(board.RunWith().exitCode, 0);
  EXPECT_FALSE(board.Read("out/ALLFILES.ZIP") == all);
}

// NEWFILES_ZIP needs the new-files listing: without NEWDAYS neither is
// made, and a warning says so.
TEST(PackedListings, NoNewFilesZipWithoutTheNewFilesListing) {
  PackedBoard board;
  std::erase(board.config, "NEWDAYS 7");
  RunResult result = board.RunWith();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "tfile: warning: NEWFILES_ZIP OUT\\NEWFILES.ZIP is not written: no new-files listing "
            "is made (it needs NEWFILES and NEWDAYS)\n");
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nALLFILES.ZIP\n");
}

// Kept in a download directory for callers to fetch: an earlier packed
// listing is replaced, any other file there is not (the area's own
// downloads among them).
TEST(PackedListings, InADownloadDirectoryOnlyAnEarlierOneIsReplaced) {
  PackedBoard board;
  board.config = {"PROBOARD_PATH C:\\PB", "ALLFILES OUT\\ALLFILES.TXT",
                  "ALLFILES_ZIP C:\\BBS\\FILES\\GAMES\\ALLFILES.ZIP", "INCLUDE 1"};
  const std::string zip = board.OnC("bbs/Files/games/ALLFILES.ZIP");
  ASSERT_EQ(board.RunWith().exitCode, 0);
  RunResult second = board.RunWith();
  EXPECT_EQ(second.exitCode, 0) << second.err;
  ExpectPacked(board, "c/bbs/Files/games/ALLFILES.ZIP", "ALLFILES.TXT",
               board.Read("out/ALLFILES.TXT"),
               "All files (ALLFILES.TXT)\r\nMade 2024-05-20\r\n2 files, 5 KB\r\n");

  ShellResult foreign = Shell(std::string(TFILE_PYTHON) +
                              " -c 'import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                              "  z.writestr(\"README.TXT\", \"a download\")' " +
                              Quoted(zip));
  ASSERT_EQ(foreign.status, 0) << foreign.out;
  const std::string download = ReadFile(zip);
  const std::string listing = board.Read("out/ALLFILES.TXT");
  RunResult refused = board.RunWith();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "tfile: cannot write the packed listing C:\\BBS\\FILES\\GAMES\\ALLFILES.ZIP: it "
            "would replace ALLFILES.ZIP in the download directory of area 1, which is not an "
            "earlier output of Tivok File; nothing was changed.\n");
  EXPECT_TRUE(ReadFile(zip) == download);
  EXPECT_TRUE(board.Read("out/ALLFILES.TXT") == listing);

  board.config[2] = "ALLFILES_ZIP C:\\BBS\\FILES\\GAMES\\NEW.ZIP";
  RunResult own = board.RunWith();
  EXPECT_EQ(own.exitCode, 1);
  EXPECT_NE(own.err.find("it would replace new.zip in the download directory of area 1"),
            std::string::npos)
      << own.err;
  EXPECT_EQ(std::filesystem::file_size(board.OnC("bbs/Files/games/new.zip")), 100u);
}

struct UnwritableCase {
  const char* what;
  const char* allFilesZip;  // the ALLFILES_ZIP line
  const char* newFilesZip;  // the NEWFILES_ZIP line
  std::string message;      // how standard error begins
};

// A ZIP that cannot be made stops the run before anything is replaced: its
// directory missing, its name a directory, the same file as another output.
TEST(PackedListings, AZipThatCannotBeMadeChangesNothing) {
  const UnwritableCase cases[] = {
      {"directory missing", "ALLFILES_ZIP NOSUCH\\ALLFILES.ZIP", "",
       "tfile: cannot create NOSUCH\\ALLFILES.ZIP ("},
      {"name is a directory", "ALLFILES_ZIP C:\\BBS", "", "tfile: cannot create C:\\BBS ("},
      {"the listing itself", "ALLFILES_ZIP OUT\\ALLFILES.TXT", "",
       "tfile: cannot write the packed listing OUT\\ALLFILES.TXT: it is the same file as the "
       "all-files listing OUT\\ALLFILES.TXT; nothing was changed.\n"},
      {"both in one file", "ALLFILES_ZIP OUT\\ALLFILES.ZIP", "NEWFILES_ZIP OUT\\allfiles.zip",
       "tfile: cannot write the packed listing OUT\\ALLFILES.ZIP: it is the same file as the "
       "packed listing OUT\\ALLFILES.ZIP; nothing was changed.\n"},
  };
  for (const UnwritableCase& c : cases) {
    SCOPED_TRACE(c.what);
    PackedBoard board;
    board.config = {"PROBOARD_PATH C:\\PB", "ALLFILES OUT\\ALLFILES.TXT",
                    "NEWFILES OUT\\NEWFILES.TXT", "NEWDAYS 7", c.allFilesZip, c.newFilesZip,
                    "INCLUDE 1"};
    for (const char* name : {"ALLFILES.TXT", "NEWFILES.TXT", "ALLFILES.ZIP"})
      WriteFile(board.dir.At(std::string("out/") + name), std::string("old ") + name + "\r\n");
    RunResult result = board.RunWith();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    for (const char* name : {"ALLFILES.TXT", "NEWFILES.TXT", "ALLFILES.ZIP"})
      EXPECT_EQ(board.Read(std::string("out/") + name), std::string("old ") + name + "\r\n");
    EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nALLFILES.ZIP\nNEWFILES.TXT\n");
  }
}

// A small file system of its own, mounted for the test (needs root).
struct SmallFileSystem {
  std::string Path;
  bool Mounted = false;
  SmallFileSystem(const std::string& path, const char* size) : Path(path) {
    MakeDirectories(path);
    if (geteuid() != 0) return;
    Mounted = mount("none", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (Mounted) umount(Path.c_str());
  }
};

// The entries of a listing whose ZIP is some hundred KB: each described by
// digits that do not repeat (the files are offline; no download is made).
std::string ManyEntries(int count) {
  std::string lines;
  uint64_t state = 12345;
  for (int i = 0; i < count; ++i) {
    std::string description;
    for (int j = 0; j < 40; ++j) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      description += "0123456789ABCDEF"[state >> 60];
    }
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    lines += std::string(name) + " " + description + "\r\n";
  }
  return lines;
}

// A disk that fills while a ZIP is written, as a file-size limit (the
// listing fits, its ZIP does not: a small listing packs into more bytes
// than it has) and as a file system that is full: the run fails as any
// write does, every old output stays byte for byte, and no temporary is
// left.
TEST(PackedListings, AFullDiskWhileTheZipIsWrittenLeavesEveryOldOutput) {
  {
    SCOPED_TRACE("file-size limit");
    PackedBoard board;
    ASSERT_EQ(board.RunWith().exitCode, 0);
    const uint64_t listingSize =
        std::max(board.Read("out/ALLFILES.TXT").size(), board.Read("out/NEWFILES.TXT").size());
    ASSERT_GT(board.Read("out/ALLFILES.ZIP").size(), listingSize);
    std::map<std::string, std::string> old;
    for (const char* name : {"ALLFILES.TXT", "ALLFILES.ZIP", "NEWFILES.TXT", "NEWFILES.ZIP"}) {
      WriteFile(board.dir.At(std::string("out/") + name), std::string("old ") + name + "\r\n");
      old[name] = board.Read(std::string("out/") + name);
    }
    RunResult result = board.RunWith({}, {.timeoutSeconds = 60, .fileSizeLimit = listingSize});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tfile: cannot write OUT\\ALLFILES.ZIP (" +
                              std::filesystem::canonical(board.dir.At("out")).string() +
                              "/ALLFILES.ZIP): File too large; the old outputs are left as they "
                              "were.\n");
    for (const auto& [name, bytes] : old) EXPECT_EQ(board.Read("out/" + name), bytes) << name;
    EXPECT_EQ(ListDirectory(board.dir.At("out")),
              "ALLFILES.TXT\nALLFILES.ZIP\nNEWFILES.TXT\nNEWFILES.ZIP\n");
  }
  {
    SCOPED_TRACE("full file system");
    PackedBoard board;
    board.Listing("bbs/lists/games.lst", ManyEntries(5000));
    board.config = {"PROBOARD_PATH C:\\PB", "ALLFILES OUT\\ALLFILES.TXT",
                    "ALLFILES_ZIP PACKED\\ALLFILES.ZIP", "INCLUDE 1"};
    SmallFileSystem packed(board.dir.At("packed"), "64k");
    if (!packed.Mounted) GTEST_SKIP() << "cannot mount a small file system here";
    WriteFile(board.dir.At("packed/ALLFILES.ZIP"), "old packed listing\r\n");
    WriteFile(board.dir.At("out/ALLFILES.TXT"), "old listing\r\n");
    RunResult result = board.RunWith();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tfile: cannot write PACKED\\ALLFILES.ZIP (" +
                              std::filesystem::canonical(board.dir.At("packed")).string() +
                              "/ALLFILES.ZIP): No space left on device; the old outputs are left "
                              "as they were.\n");
    EXPECT_EQ(board.Read("packed/ALLFILES.ZIP"), "old packed listing\r\n");
    EXPECT_EQ(board.Read("out/ALLFILES.TXT"), "old listing\r\n");
    EXPECT_EQ(ListDirectory(board.dir.At("packed")), "ALLFILES.ZIP\n");
    EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\n");
  }
}

// A run killed once the listing is in place but not yet its ZIP leaves a
// journal naming both; the next run, configured alike, trusts it, settles
// it and writes its own pair.
TEST(PackedListings, ARunKilledInTheCommitIsSettledByTheNext) {
  PackedBoard board;
  board.config = {"PROBOARD_PATH C:\\PB", "ALLFILES OUT\\ALLFILES.TXT",
                  "ALLFILES_ZIP OUT\\ALLFILES.ZIP", "INCLUDE 1"};
  WriteFile(board.dir.At("out/ALLFILES.TXT"), "old listing\r\n");
  WriteFile(board.dir.At("out/ALLFILES.ZIP"), "old packed listing\r\n");
  RunResult killed = board.RunWith({{"TFILE_TEST_FAULT", "stop-after-exchange-1"}});
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), AllFiles());
  EXPECT_EQ(board.Read("out/ALLFILES.ZIP"), "old packed listing\r\n");
  ASSERT_TRUE(PathExists(board.dir.At("out/.tfile.journal")));

  RunResult next = board.RunWith();
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nALLFILES.ZIP\n");
  ExpectPacked(board, "out/ALLFILES.ZIP", "ALLFILES.TXT", AllFiles(),
               "All files (ALLFILES.TXT)\r\nMade 2024-05-20\r\n2 files, 5 KB\r\n");
}

}  // namespace
