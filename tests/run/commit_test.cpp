// The listings of a run are replaced together: a failed or interrupted
// commit leaves every old listing or every new one, never a mix, and no
// run leaves a temporary file behind, whether it fails, is stopped by a
// signal or runs beside another.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run/board_fixture.h"

namespace {

const Lines kSection = {"NEW.ZIP     " "    0K 19-05-24 " "Brand new"};
const std::string kOldAll = "old all-files listing\r\n";
const std::string kOldNew = "old new-files listing\r\n";

// The board of one area with one new file, its listings in OUT\.
struct PairBoard : Board {
  PairBoard() {
    Area("Games", "GAMES.LST", "GAMES");
    config.insert(config.end(), {"ALLFILES OUT\\ALLFILES.TXT", "NEWFILES OUT\\NEWFILES.TXT",
                                 "NEWDAYS 7", "INCLUDE 1"});
    Listing("bbs/lists/games.lst", CrLf({"NEW.ZIP Brand new"}));
    Download("bbs/Files/games/new.zip", 100, LocalMoment(2024, 5, 19));
    WriteFile(dir.At("out/ALLFILES.TXT"), kOldAll);
    WriteFile(dir.At("out/NEWFILES.TXT"), kOldNew);
    Write();
  }
  RunResult RunWith(const std::string& fault, const RunLimits& limits = {.timeoutSeconds = 60}) {
    Write();
    return RunTfile(dir.path, {},
                    {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", today},
                     {"LANG", "C"}, {"LC_ALL", "C"}, {"TFILE_TEST_FAULT", fault}},
                    limits);
  }
};

std::string NewAll() {
  return Document({{kPreamble, ""}, Box(1, "Games"), kSection,
                   {"", "Totals for this area: 0 KBytes in 1 files.", "",
                    "This list contains 1 files. They total to 0 Kbytes."}});
}

std::string NewNew() {
  return Document({{kPreamble, "Newfiles listing for the last 7 days.", ""}, Box(1, "Games"),
                   kSection,
                   {"", "Totals for this area: 0 Kbytes in 1 new files.", "",
                    "This list contains 1 new files. They total to 0 Kbytes."}});
}

struct RefusedCase {
  const char* what;
  std::string fault;
};

// The second replacement refused, with the exchange and with the fallback
// for file systems without it: the first is turned back, so both old
// listings stay as they were, and nothing else is left in their directory.
// The new-files listing could not replace its old one: the all-files
// listing was put back, and nothing else stands beside them.
void ExpectSecondRefusedAndBothOldKept(PairBoard& board, const RunResult& result) {
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "tfile: cannot replace OUT\\NEWFILES.TXT: Operation not permitted; the old "
            "listing is left as it was.\n");
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
  EXPECT_EQ(board.Read("out/NEWFILES.TXT"), kOldNew);
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\n");
}

TEST(Commit, SecondReplacementRefusedLeavesBothOldListings) {
  const RefusedCase cases[] = {{"exchange", "exchange-2"},
                               {"without the exchange", "no-exchange,exchange-2"}};
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    PairBoard board;
    RunResult result = board.RunWith(c.fault);
    ExpectSecondRefusedAndBothOldKept(board, result);
  }
}

// Where the file system has no exchange the listings are still replaced,
// the old ones linked aside first and removed at the end.
TEST(Commit, WithoutTheExchangeTheListingsAreStillReplaced) {
  PairBoard board;
  RunResult result = board.RunWith("no-exchange");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), NewAll());
  EXPECT_EQ(board.Read("out/NEWFILES.TXT"), NewNew());
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\n");
}

// A sticky directory where the old new-files listing belongs to another
// user: the run (as nobody) may replace its own all-files listing but not
// the other, so the first is put back.
TEST(Commit, StickyDirectoryRefusesTheSecondListing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  if (std::string problem = UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  constexpr int kNobody = 65534;
  PairBoard board;
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(board.dir.At("out").c_str(), 01777), 0);
  ASSERT_EQ(chown(board.dir.At("out/ALLFILES.TXT").c_str(), kNobody, kNobody), 0);
  RunResult result = board.RunWith("", {.timeoutSeconds = 60, .userId = kNobody});
  ExpectSecondRefusedAndBothOldKept(board, result);
}

// A run killed between the two replacements leaves one new listing, one
// old one and the journal. The next run settles that first: here it then
// fails to write its own listings (a file-size limit), so what stays is
// what it settled: both new listings of the killed run, nothing else.
TEST(Commit, RunKilledBetweenReplacementsIsSettledByTheNext) {
  PairBoard board;
  RunResult killed = board.RunWith("stop-after-exchange-1");
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), NewAll());
  EXPECT_EQ(board.Read("out/NEWFILES.TXT"), kOldNew);
  EXPECT_TRUE(PathExists(board.dir.At("out/.tfile.journal")));

  RunResult next = board.RunWith("", {.timeoutSeconds = 60, .fileSizeLimit = 100});
  EXPECT_EQ(next.exitCode, 1);
  EXPECT_EQ(next.err.rfind("tfile: cannot write OUT\\ALLFILES.TXT (", 0), 0u)
      << next.err;
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), NewAll());
  EXPECT_EQ(board.Read("out/NEWFILES.TXT"), NewNew());
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\n");
}

// --- Runs on a large board, stopped or run side by side -----------------

const std::string kBoardEpoch = EpochOf(2024, 5, 20);

// A board of 300 areas and 60,000 entries: a run takes long enough to be
// caught while it writes. Its listings are in c/Board/.
struct LargeBoard {
  TempDir dir;
  LargeBoard() {
    std::string command = std::string(TFILE_MAKE_BOARD) + " " + dir.path + " 300 200 7 " +
                          kBoardEpoch + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    WriteFile(Outputs() + "/ALLFILES.TXT", kOldAll);
    WriteFile(Outputs() + "/NEWFILES.TXT", kOldNew);
  }
  std::string Outputs() const { return dir.At("c/Board"); }
  StartedRun Start(const RunLimits& limits = {.timeoutSeconds = 120}) const {
    return StartTfile(dir.path, {},
                      {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", kBoardEpoch},
                       {"LANG", "C"}, {"LC_ALL", "C"}, {"TERM", "xterm"}},
                      limits);
  }
};

bool HasTemporary(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().filename().string().find(".tfile-") != std::string::npos) return true;
  return false;
}

// Waits until the run has begun writing its listings.
bool WaitForTemporary(const std::string& directory) {
  for (int i = 0; i < 20000; ++i) {
    if (HasTemporary(directory)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// SIGTERM, SIGINT, SIGHUP and SIGQUIT while the listings are written: the
// run removes its temporary files and ends by the signal, and the old
// listings stay as they were.
TEST(Commit, TerminationSignalsLeaveNoTemporaryFile) {
  LargeBoard board;
  std::string before = ListDirectory(board.Outputs());
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    StartedRun run = board.Start();
    ASSERT_TRUE(WaitForTemporary(board.Outputs()));
    kill(run.pid, signalNumber);
    RunResult result = FinishTfile(run);
    EXPECT_EQ(result.exitCode, 128 + signalNumber);
    EXPECT_EQ(ListDirectory(board.Outputs()), before);
    EXPECT_EQ(ReadFile(board.Outputs() + "/ALLFILES.TXT"), kOldAll);
    EXPECT_EQ(ReadFile(board.Outputs() + "/NEWFILES.TXT"), kOldNew);
  }
}

// On a terminal the same signal also gives the cursor back: the last
// cursor sequence the terminal got shows it.
TEST(Commit, TerminationSignalOnATerminalShowsTheCursor) {
  LargeBoard board;
  PseudoTerminal pty = OpenPseudoTerminal();
  int master = pty.Master;
  int terminal = pty.Terminal;
  std::string screen;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0) screen.append(buffer, got);
  });
  StartedRun run = board.Start({.timeoutSeconds = 120, .outputFd = terminal});
  close(terminal);
  ASSERT_TRUE(WaitForTemporary(board.Outputs()));
  kill(run.pid, SIGTERM);
  RunResult result = FinishTfile(run);
  reader.join();  // the terminal's last user is gone: the read ends
  close(master);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  EXPECT_FALSE(HasTemporary(board.Outputs()));
  size_t hidden = screen.rfind("\x1b[?25l");
  size_t shown = screen.rfind("\x1b[?25h");
  ASSERT_NE(hidden, std::string::npos) << "the run had not hidden the cursor";
  EXPECT_NE(shown, std::string::npos);
  EXPECT_GT(shown, hidden);
}

// A run killed outright leaves its temporary files; the next run on the
// board removes them, as it never removes those of a run still going.
TEST(Commit, TemporariesOfAKilledRunAreRemovedByTheNext) {
  LargeBoard board;
  StartedRun run = board.Start();
  ASSERT_TRUE(WaitForTemporary(board.Outputs()));
  kill(run.pid, SIGKILL);
  EXPECT_EQ(FinishTfile(run).exitCode, 128 + SIGKILL);
  EXPECT_TRUE(HasTemporary(board.Outputs()));

  StartedRun next = board.Start();
  RunResult result = FinishTfile(next);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ListDirectory(board.Outputs()), "ALLFILES.TXT\nFiles\nNEWFILES.TXT\nfilecfg.pro\n");
}

// Two runs started together on one board each write their listings whole:
// afterwards the listings are those one run alone writes, and nothing else
// is left beside them.
TEST(Commit, TwoRunsStartedTogetherLeaveWholeListings) {
  LargeBoard board;
  StartedRun first = board.Start();
  StartedRun second = board.Start();
  RunResult one = FinishTfile(first);
  RunResult two = FinishTfile(second);
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(two.exitCode, 0) << two.err;
  EXPECT_EQ(ListDirectory(board.Outputs()), "ALLFILES.TXT\nFiles\nNEWFILES.TXT\nfilecfg.pro\n");
  std::string all = ReadFile(board.Outputs() + "/ALLFILES.TXT");
  std::string fresh = ReadFile(board.Outputs() + "/NEWFILES.TXT");

  StartedRun alone = board.Start();
  EXPECT_EQ(FinishTfile(alone).exitCode, 0);
  EXPECT_TRUE(all == ReadFile(board.Outputs() + "/ALLFILES.TXT"));
  EXPECT_TRUE(fresh == ReadFile(board.Outputs() + "/NEWFILES.TXT"));
  EXPECT_NE(all.find("This list contains "), std::string::npos);
}

}  // namespace
