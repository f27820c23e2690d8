// The directory cache changes how often directories are read, never what
// the listings say: a generated board is listed with the cache and with
// TFILE_DIRECTORY_CACHE=off (every look-up reads its directory anew), and
// the two runs must give the same bytes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"

namespace {

// Makes a board with the generator; false when it failed.
bool MakeBoard(const std::string& directory, const std::string& areas, const std::string& files) {
  pid_t child = fork();
  if (child == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execl(TFILE_MAKE_BOARD, TFILE_MAKE_BOARD, directory.c_str(), areas.c_str(), files.c_str(),
          "7", "1700000000", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// NAME=value lines, as the generator writes board.env.
std::map<std::string, std::string> ReadEnvironment(const std::string& path) {
  std::map<std::string, std::string> environment;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return environment;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct Listings {
  std::string allFiles, newFiles;
};

Listings ListBoard(const std::string& board, std::map<std::string, std::string> environment,
                   bool cacheOn) {
  if (!cacheOn) environment["TFILE_DIRECTORY_CACHE"] = "off";
  RunResult run = RunTfile(board, {"/Q"}, environment);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return {ReadFile(board + "/c/Board/ALLFILES.TXT"), ReadFile(board + "/c/Board/NEWFILES.TXT")};
}

TEST(DirectoryCacheListings, SameWithAndWithoutTheCache) {
  TempDir dir;
  std::string board = dir.At("board");
  ASSERT_TRUE(MakeBoard(board, "3", "300"));

  // Two host files whose names differ only in case, neither spelled as
  // listed: the first of them in the order of host names is the one found,
  // whatever order the directory gives them in.
  std::string listing = FirstLine(ReadFile(board + "/board.lists"));
  std::string area = listing.substr(0, listing.rfind('/'));
  MakeDownloadFile(area + "/twin.zip", 3 * 1024, LocalMoment(2023, 2, 1));
  MakeDownloadFile(area + "/TWIN.zip", 5 * 1024, LocalMoment(2023, 2, 1));
  WriteFile(listing, ReadFile(listing) + "TWIN.ZIP     Twin test\r\n");

  std::map<std::string, std::string> environment = ReadEnvironment(board + "/board.env");
  Listings cached = ListBoard(board, environment, true);
  Listings uncached = ListBoard(board, environment, false);

  // The board exercises found, missing, wrapped and new entries.
  EXPECT_NE(cached.allFiles.find("   *OFFLINE*    "), std::string::npos);
  EXPECT_NE(cached.allFiles.find("\r\n                            "), std::string::npos);
  EXPECT_NE(cached.newFiles.find("Areanumber: 1"), std::string::npos);
  EXPECT_NE(cached.allFiles.find("\r\nTWIN.ZIP        5K 01-02-23 Twin test\r\n"),
            std::string::npos);

  EXPECT_TRUE(cached.allFiles == uncached.allFiles) << "all-files listings differ";
  EXPECT_TRUE(cached.newFiles == uncached.newFiles) << "new-files listings differ";

  // A cache of one byte releases every directory once its area is done.
  environment["TFILE_DIRECTORY_CACHE_BUDGET"] = "1";
  Listings tiny = ListBoard(board, environment, true);
  EXPECT_TRUE(cached.allFiles == tiny.allFiles) << "all-files listings differ";
  EXPECT_TRUE(cached.newFiles == tiny.newFiles) << "new-files listings differ";
}

// A board of `areas` areas, each in a directory of its own with its
// download directory below it, and every tenth listed from a directory of
// listings with a download directory shared by all of them. Each area
// lists one file: 2 KB of its own, or the shared file of 4 KB.
void MakeNestedBoard(const TempDir& dir, int areas) {
  std::vector<AreaRecordSpec> records;
  time_t moment = LocalMoment(2024, 3, 1);
  MakeDownloadFile(dir.At("c/shared/shared.zip"), 4096, moment);
  for (int n = 1; n <= areas; ++n) {
    std::string number = std::to_string(n);
    if (n % 10 == 0) {
      WriteFile(dir.At("c/lists/area" + number + ".bbs"), CrLf({"SHARED.ZIP Shared file"}));
      records.push_back({"Area " + number, "C:\\LISTS\\AREA" + number + ".BBS", "C:\\SHARED\\"});
    } else {
      std::string area = dir.At("c/areas/a" + number);
      WriteFile(area + "/files.bbs", CrLf({"F.ZIP Area file"}));
      MakeDownloadFile(area + "/dl/f.zip", 2048, moment);
      std::string dos = "C:\\AREAS\\A" + number + "\\";
      records.push_back({"Area " + number, dos + "FILES.BBS", dos + "DL\\"});
    }
  }
  WriteFile(dir.At("c/pb/filecfg.pro"), FileCfgBytes(records));
  WriteFile(dir.At("TFILE.CFG"),
            CrLf({"PROBOARD_PATH C:\\PB", "INCLUDE 1-" + std::to_string(areas)}));
}

std::string ListNestedBoard(const TempDir& dir, const std::map<std::string, std::string>& extra,
                            const RunLimits& limits) {
  std::map<std::string, std::string> environment = {
      {"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", EpochOf(2024, 5, 20)}};
  environment.insert(extra.begin(), extra.end());
  RunResult run = RunTfile(dir.path, {"/Q"}, environment, limits);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return ReadFile(dir.At("ALLFILES.TXT"));
}

// The cache holds a few descriptors whatever the board's depth.
TEST(DirectoryCacheListings, FiveThousandNestedAreasUnderUlimit64) {
  TempDir dir;
  MakeNestedBoard(dir, 5000);
  std::string plain = ListNestedBoard(dir, {}, {});
  std::string fewDescriptors = ListNestedBoard(dir, {}, {.openFiles = 64});

  // 4,500 areas of 2 KB and 500 of 4 KB.
  EXPECT_NE(plain.find("\r\nThis list contains 5000 files. They total to 11000 Kbytes.\r\n"),
            std::string::npos);
  EXPECT_NE(plain.find("\r\nAreanumber: 5000\r\n\r\nSHARED.ZIP      4K 01-03-24 Shared file\r\n"),
            std::string::npos);
  EXPECT_TRUE(plain == fewDescriptors) << "listings differ under ulimit -n 64";
}

// Shared directories released after every area and read again give the
// same listing as when they are kept.
TEST(DirectoryCacheListings, TinyBudgetOnSharedDirectories) {
  TempDir dir;
  MakeNestedBoard(dir, 300);
  std::string plain = ListNestedBoard(dir, {}, {});
  EXPECT_NE(plain.find("\r\nThis list contains 300 files. They total to 660 Kbytes.\r\n"),
            std::string::npos);
  EXPECT_TRUE(plain == ListNestedBoard(dir, {{"TFILE_DIRECTORY_CACHE_BUDGET", "1"}}, {}));
}

}  // namespace
