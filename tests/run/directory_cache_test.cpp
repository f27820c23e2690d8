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
}

}  // namespace
