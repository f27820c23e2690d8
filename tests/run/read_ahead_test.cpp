// Reading directories and listing files ahead on the pool's workers, and
// the forms on threads of their own, change when the host is asked, never
// what the run says: generated boards are listed with one thread
// (TFILE_THREADS=1: no read-ahead, every form in place), with two, sixteen
// and the default, and the listings (and with every form on, the copies,
// the JSON catalogue and the site), the warnings and the exit status must
// be the same bytes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"

namespace {

bool MakeBoard(const std::string& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TFILE_MAKE_BOARD);
  arguments.push_back("1700000000");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.insert(argv.end() - 4, const_cast<char*>(directory.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execv(TFILE_MAKE_BOARD, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<std::string, std::string> BoardEnvironment(const std::string& board) {
  std::map<std::string, std::string> environment;
  std::istringstream lines(ReadFile(board + "/board.env"));
  for (std::string line; std::getline(lines, line);) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return environment;
}

struct Outcome {
  int exitCode = -1;
  std::string err, allFiles, newFiles;
  std::map<std::string, std::string> others;  // the further forms' files, by path
};

// Every file under the board's output directory but the listings.
std::map<std::string, std::string> OtherOutputs(const std::string& board) {
  std::map<std::string, std::string> files;
  for (const char* name : {"ALLFILES.UTF", "NEWFILES.UTF", "CATALOG.JSON"})
    if (std::filesystem::exists(board + "/c/Board/" + name))
      files[name] = ReadFile(board + "/c/Board/" + name);
  std::string web = board + "/c/Board/WEB";
  if (std::filesystem::exists(web))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(web))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
  return files;
}

Outcome ListBoard(const std::string& board, std::map<std::string, std::string> environment,
                  const std::string& threads) {
  if (!threads.empty()) environment["TFILE_THREADS"] = threads;
  std::filesystem::remove(board + "/c/Board/ALLFILES.TXT");
  std::filesystem::remove(board + "/c/Board/NEWFILES.TXT");
  RunResult run = RunTfile(board, {"/Q"}, environment);
  Outcome outcome{run.exitCode, run.err, "", "", {}};
  if (std::filesystem::exists(board + "/c/Board/ALLFILES.TXT"))
    outcome.allFiles = ReadFile(board + "/c/Board/ALLFILES.TXT");
  if (std::filesystem::exists(board + "/c/Board/NEWFILES.TXT"))
    outcome.newFiles = ReadFile(board + "/c/Board/NEWFILES.TXT");
  outcome.others = OtherOutputs(board);
  return outcome;
}

// The same run with one thread, two, sixteen and the default, and with
// sixteen on a host taken as slow (the listing files read ahead as well).
void ExpectSameWithAndWithoutThreads(const std::string& board,
                                     const std::map<std::string, std::string>& environment,
                                     Outcome& single) {
  single = ListBoard(board, environment, "1");
  for (const char* threads : {"2", "16", "", "slow"}) {
    std::map<std::string, std::string> pooledEnvironment = environment;
    bool slow = std::string(threads) == "slow";
    if (slow) pooledEnvironment["TFILE_TEST_SLOW_HOST"] = "1";
    Outcome pooled = ListBoard(board, pooledEnvironment, slow ? "16" : threads);
    SCOPED_TRACE(std::string("TFILE_THREADS=") + threads);
    EXPECT_EQ(pooled.exitCode, single.exitCode);
    EXPECT_EQ(pooled.err, single.err);
    EXPECT_TRUE(pooled.allFiles == single.allFiles) << "all-files listings differ";
    EXPECT_TRUE(pooled.newFiles == single.newFiles) << "new-files listings differ";
    EXPECT_TRUE(pooled.others == single.others) << "the further forms' files differ";
  }
}

struct BoardCase {
  const char* label;
  std::vector<std::string> arguments;  // the generator's, before DIR
  const char* areas;
  const char* files;
};

TEST(ReadAhead, SameListingsWithAndWithoutThreads) {
  const BoardCase cases[] = {
      {"listings in the download directories",
       {"--cd-rom-every", "4", "--shared-every", "3"}, "24", "60"},
      {"listings together", {"--lists-together", "--cd-rom-every", "4", "--shared-every", "3"},
       "24", "60"},
      // Directories large enough to be stat'ed in chunks by several threads.
      {"large areas", {"--lists-together", "--shared-every", "2"}, "3", "2500"},
  };
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string board = dir.At("board");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {c.areas, c.files, "7"});
    ASSERT_TRUE(MakeBoard(board, arguments));
    Outcome single;
    ExpectSameWithAndWithoutThreads(board, BoardEnvironment(board), single);
    EXPECT_EQ(single.exitCode, 0) << single.err;
    // A generated description can pass 255 characters: a warning says so.
    EXPECT_TRUE(OnlyWarnings(single.err)) << single.err;
    // Found, offline, wrapped and new entries are all there.
    EXPECT_NE(single.allFiles.find("   *OFFLINE*    "), std::string::npos);
    EXPECT_NE(single.allFiles.find("\r\n                            "), std::string::npos);
    EXPECT_NE(single.newFiles.find("Areanumber: 1\r\n"), std::string::npos);
  }
}

// Every form on: the copies, the JSON catalogue and the site's pages are
// the same bytes in place and on threads.
TEST(ReadAhead, EveryFormTheSameInPlaceAndOnThreads) {
  TempDir dir;
  std::string board = dir.At("board");
  ASSERT_TRUE(MakeBoard(board, {"--cd-rom-every", "4", "--shared-every", "3", "30", "80", "7"}));
  std::string config = ReadFile(board + "/TFILE.CFG");
  config += "UTF8_ALLFILES C:\\BOARD\\ALLFILES.UTF\r\nUTF8_NEWFILES C:\\BOARD\\NEWFILES.UTF\r\n"
            "HTML_DIR C:\\BOARD\\WEB\r\nJSON_CATALOGUE C:\\BOARD\\CATALOG.JSON\r\n";
  WriteFile(board + "/TFILE.CFG", config);
  Outcome single;
  ExpectSameWithAndWithoutThreads(board, BoardEnvironment(board), single);
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(single.others.count("CATALOG.JSON"), 1u);
  EXPECT_EQ(single.others.count("ALLFILES.UTF"), 1u);
  EXPECT_GT(single.others.size(), 30u);  // a page per area, the index and the assets
}

// Areas left out, and a listing that cannot be read: the warnings and the
// error come out as without the read-ahead, and in the same order.
TEST(ReadAhead, SameWarningsAndFailures) {
  TempDir dir;
  std::string board = dir.At("board");
  ASSERT_TRUE(MakeBoard(board, {"--lists-together", "--shared-every", "5", "12", "20", "7"}));
  std::istringstream dirs(ReadFile(board + "/board.dirs"));
  std::vector<std::string> directories;
  for (std::string line; std::getline(dirs, line);) directories.push_back(line);
  std::filesystem::remove_all(directories[3]);               // area 4's download directory
  std::filesystem::remove(board + "/c/Board/lists/area0007.bbs");  // area 7's listing
  std::map<std::string, std::string> environment = BoardEnvironment(board);

  Outcome single;
  ExpectSameWithAndWithoutThreads(board, environment, single);
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_NE(single.err.find("its download directory is missing: C:\\BOARD\\FILES\\AREA0004 "),
            std::string::npos)
      << single.err;
  EXPECT_NE(single.err.find("its listing file is missing: C:\\BOARD\\LISTS\\AREA0007.BBS "), std::string::npos)
      << single.err;

  environment["TFILE_TEST_READ_FAULT"] = "area0009.bbs";
  ExpectSameWithAndWithoutThreads(board, environment, single);
  EXPECT_NE(single.exitCode, 0);
  EXPECT_NE(single.err.find("area0009.bbs"), std::string::npos) << single.err;
  EXPECT_EQ(single.allFiles, "");  // nothing made
}

}  // namespace
