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

#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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
  std::map<std::string, std::string> Environment(const std::string& fault = "") const {
    return {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", today},
            {"LANG", "C"},                  {"LC_ALL", "C"},
            {"TFILE_TEST_FAULT", fault}};
  }
  RunResult RunWith(const std::string& fault, const RunLimits& limits = {.timeoutSeconds = 60}) {
    Write();
    return RunTfile(dir.path, {}, Environment(fault), limits);
  }
  // The host path of out/, as the run resolves it, for messages.
  std::string Out() const { return std::filesystem::canonical(dir.At("out")).string(); }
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
  // Only the run's user may read it, and it names the outputs by their
  // bare names, whatever the working directory of the next run.
  struct stat journal {};
  ASSERT_EQ(stat(board.dir.At("out/.tfile.journal").c_str(), &journal), 0);
  EXPECT_EQ(journal.st_mode & 0777, 0600u);
  EXPECT_EQ(board.Read("out/.tfile.journal").find('/'), std::string::npos);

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

// --- Locks, journals and what the commit may touch ------------------------

namespace {

constexpr int kNobody = 65534;
constexpr char kOldKeptTail[] = "; the old outputs are left as they were.\n";

// One directory named two ways (".", the absolute directory, a link to a
// sibling) is one directory: each of these runs finishes instead of waiting
// for its own lock.
TEST(CommitLock, OneDirectoryNamedTwoWaysDoesNotWaitForItself) {
  const Lines cases[] = {
      {"ALLFILES C:\\PB\\ALLFILES.TXT", "NEWFILES NEWFILES.TXT", "NEWDAYS 7"},
      {"ALLFILES ALLFILES.TXT", "JSON_CATALOGUE C:\\PB\\CATALOG.JSON"},
      {"ALLFILES ALLFILES.TXT", "HTML_DIR WEB"},
  };
  for (const Lines& outputs : cases) {
    SCOPED_TRACE(outputs.back());
    PairBoard board;
    board.config = {"PROBOARD_PATH C:\\PB", "INCLUDE 1"};
    board.config.insert(board.config.end(), outputs.begin(), outputs.end());
    board.Write();
    WriteFile(board.OnC("pb/TFILE.CFG"), CrLf(board.config));
    MakeDirectories(board.OnC("pb/site"));
    ASSERT_EQ(symlink("site", board.OnC("pb/WEB").c_str()), 0);
    auto environment = board.Environment();
    environment["TFILE_LOCK_WAIT"] = "1";  // a lock waited for shows, it does not hang
    RunResult result = RunTfile(board.OnC("pb"), {}, environment, {.timeoutSeconds = 60});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(OnlyWarnings(result.err)) << result.err;
    EXPECT_TRUE(PathExists(board.OnC("pb/ALLFILES.TXT")));
    EXPECT_FALSE(PathExists(board.OnC("pb/.tfile.lock")));
  }
}

// Holds out/.tfile.lock as another run would.
struct HeldLock {
  int Fd;
  explicit HeldLock(const std::string& path) : Fd(open(path.c_str(), O_RDONLY | O_CREAT, 0644)) {
    EXPECT_EQ(flock(Fd, LOCK_EX), 0);
  }
  ~HeldLock() { close(Fd); }
};

// Another run holds the lock: after two seconds the run says whom it waits
// for, and a termination signal ends the wait with nothing changed.
TEST(CommitLock, AWaitForAnotherRunSaysSoAndEndsAtASignal) {
  PairBoard board;
  HeldLock held(board.dir.At("out/.tfile.lock"));
  StartedRun run = StartTfile(board.dir.path, {}, board.Environment(), {.timeoutSeconds = 60});
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // two seconds and some
  kill(run.pid, SIGTERM);
  RunResult result = FinishTfile(run);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
  std::string waiting = "tfile: waiting for another run that holds OUT\\.tfile.lock (" +
                        board.Out() + "/.tfile.lock)\n";
  EXPECT_EQ(result.err.substr(0, waiting.size()), waiting);
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
  EXPECT_EQ(board.Read("out/NEWFILES.TXT"), kOldNew);
  EXPECT_EQ(ListDirectory(board.dir.At("out")), ".tfile.lock\nALLFILES.TXT\nNEWFILES.TXT\n");
}

// The wait has an end (TFILE_LOCK_WAIT seconds); a lock that is no regular
// file is refused at once, never waited on.
TEST(CommitLock, AWaitThatEndsAndALockThatIsNoFileAreRefused) {
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "held");
    PairBoard board;
    std::unique_ptr<HeldLock> held;
    if (fifo) {
      ASSERT_EQ(mkfifo(board.dir.At("out/.tfile.lock").c_str(), 0666), 0);
    } else {
      held = std::make_unique<HeldLock>(board.dir.At("out/.tfile.lock"));
    }
    auto environment = board.Environment();
    environment["TFILE_LOCK_WAIT"] = "1";
    board.Write();
    RunResult result = RunTfile(board.dir.path, {}, environment, {.timeoutSeconds = 30});
    EXPECT_EQ(result.exitCode, 1);
    std::string lock = "OUT\\.tfile.lock (" + board.Out() + "/.tfile.lock)";
    EXPECT_EQ(result.err, fifo ? "tfile: cannot lock " + lock + ": it is not a regular file" +
                                     kOldKeptTail
                               : "tfile: another run still holds " + lock + kOldKeptTail);
    EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
    EXPECT_EQ(board.Read("out/NEWFILES.TXT"), kOldNew);
    EXPECT_EQ(ListDirectory(board.dir.At("out")), ".tfile.lock\nALLFILES.TXT\nNEWFILES.TXT\n");
  }
}

// An output directory the run cannot write in is said to be that, not a
// commit an earlier run left.
TEST(CommitLock, AnUnwritableOutputDirectoryIsSaidToBeOne) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  PairBoard board;
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(board.dir.At("out").c_str(), 0555), 0);
  RunResult result = board.RunWith("", {.timeoutSeconds = 60, .userId = kNobody});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tfile: cannot write in OUT (" + board.Out() +
                            "): Permission denied; the old outputs are left as they were.\n");
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\n");
}

// The same for a directory on a read-only file system.
TEST(CommitLock, AReadOnlyOutputDirectoryIsSaidToBeOne) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  PairBoard board;
  std::string out = board.dir.At("out");
  if (std::system(("mount -t tmpfs -o ro none " + out + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  RunResult result = board.RunWith("");
  std::string canonical = board.Out();
  EXPECT_EQ(std::system(("umount " + out).c_str()), 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tfile: cannot write in OUT (" + canonical +
                            "): Read-only file system; the old outputs are left as they were.\n");
}

std::string Field(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

std::string JournalLine(const std::string& kind, const std::string& target,
                        const std::string& temp, const std::string& backup) {
  return "X " + kind + " 1 1 " + Field(target) + " " + Field(temp) + " " + Field(backup) + "\n";
}

struct JournalCase {
  const char* what;
  std::string journal;  // after the heading
  bool nobodys;         // planted by uid 65534
  bool link;            // a symlink to a journal
  std::string problem;
};

// A journal planted or forged beside the outputs is never acted on: what
// lies outside the outputs stays byte-identical, the outputs stay, and the
// run says which journal it left and what to do about it.
TEST(CommitRecovery, AJournalNotOfThisRunsOutputsIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files of two users";
  const std::string temp = ".ALLFILES.TXT.tfile-99999-abcdef";
  const JournalCase cases[] = {
      {"planted by another user, naming a file and a directory outside",
       JournalLine("f", "../secret.txt", temp, temp) +
           JournalLine("d", "../private", ".x.tfile-1-aaaaaa", ".x.tfile-1-aaaaaa"),
       true, false, "belongs to another user"},
      {"of another user, naming only the outputs", JournalLine("f", "ALLFILES.TXT", temp, temp),
       true, false, "belongs to another user"},
      {"with a path into another directory",
       JournalLine("f", "ALLFILES.TXT", "../private", "../private"), false, false,
       "names ../private, which is not a name in its directory"},
      {"naming a file that is no output", JournalLine("f", "secret.txt", temp, temp), false,
       false, "names secret.txt, which is not an output of this run there"},
      {"a link to a journal", JournalLine("f", "ALLFILES.TXT", temp, temp), false, true,
       "is not a regular file"},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.what);
    PairBoard board;
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
    ASSERT_EQ(chown(board.dir.At("out").c_str(), kNobody, kNobody), 0);
    WriteFile(board.dir.At("secret.txt"), "root only\n");
    ASSERT_EQ(chmod(board.dir.At("secret.txt").c_str(), 0600), 0);
    WriteFile(board.dir.At("private/notes.txt"), "mine\n");
    ASSERT_EQ(chmod(board.dir.At("private").c_str(), 0700), 0);
    WriteFile(board.dir.At("out/" + temp), "forged\n");
    std::string journal = "tfile journal 2\n" + c.journal;
    std::string journalPath = board.dir.At(c.link ? "elsewhere.journal" : "out/.tfile.journal");
    if (c.nobodys) {
      // Planted by uid 65534, who may write only the output directory.
      WriteFile(board.dir.At("planted"), journal);
      std::string plant = "setpriv --reuid=65534 --regid=65534 --clear-groups cp " +
                          board.dir.At("planted") + " " + journalPath;
      ASSERT_EQ(std::system(plant.c_str()), 0);
      ASSERT_EQ(unlink(board.dir.At("planted").c_str()), 0);
    } else {
      WriteFile(journalPath, journal);
    }
    if (c.link) {
      ASSERT_EQ(symlink(journalPath.c_str(), board.dir.At("out/.tfile.journal").c_str()), 0);
    }
    std::string before = ListDirectory(board.dir.path) + ListDirectory(board.dir.At("out"));

    RunResult result = board.RunWith("");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tfile: the journal OUT\\.tfile.journal (" + board.Out() +
                              "/.tfile.journal) " + c.problem +
                              "; nothing was changed: check the outputs, then remove the "
                              "journal.\n");
    EXPECT_EQ(ListDirectory(board.dir.path) + ListDirectory(board.dir.At("out")), before);
    EXPECT_EQ(board.Read("secret.txt"), "root only\n");
    EXPECT_EQ(ListDirectory(board.dir.At("private")), "notes.txt\n");
    EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
    EXPECT_EQ(board.Read("out/NEWFILES.TXT"), kOldNew);
    EXPECT_EQ(board.Read("out/" + temp), "forged\n");
    EXPECT_EQ(ReadFile(journalPath), journal);
  }
}

// Every form, the outputs on drive C: mapped by a relative path. A run
// killed after its third exchange is settled by a run from another working
// directory with the drive mapped absolutely: the outputs are one whole set
// of the killed run (the next run fails at a file-size limit once it has
// settled the commit, so nothing else changes them).
TEST(CommitRecovery, AKilledRunIsSettledFromAnotherWorkingDirectory) {
  PairBoard board;
  board.config = {"PROBOARD_PATH C:\\PB",
                  "INCLUDE 1",
                  "NEWDAYS 7",
                  "ALLFILES C:\\OUT\\ALLFILES.TXT",
                  "NEWFILES C:\\OUT\\NEWFILES.TXT",
                  "UTF8_ALLFILES C:\\OUT\\ALLFILES.UTF",
                  "UTF8_NEWFILES C:\\OUT\\NEWFILES.UTF",
                  "JSON_CATALOGUE C:\\OUT\\CATALOG.JSON",
                  "HTML_DIR C:\\OUT\\WEB"};
  const std::map<std::string, std::string> old = {{"ALLFILES.TXT", kOldAll},
                                                  {"NEWFILES.TXT", kOldNew},
                                                  {"ALLFILES.UTF", "old copy\n"},
                                                  {"NEWFILES.UTF", "old new copy\n"},
                                                  {"CATALOG.JSON", "{}"},
                                                  {"WEB/index.html", "old site"},
                                                  {"WEB/.tfile-site", "mark"}};
  for (const auto& [name, bytes] : old) WriteFile(board.OnC("out/" + name), bytes);
  board.Write();
  auto environment = board.Environment("stop-after-exchange-3");
  environment["TFILE_DRIVE_C"] = "c";
  RunResult killed = RunTfile(board.dir.path, {}, environment, {.timeoutSeconds = 60});
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
  EXPECT_EQ(ReadFile(board.OnC("out/ALLFILES.TXT")), NewAll());
  EXPECT_EQ(ReadFile(board.OnC("out/NEWFILES.UTF")), "old new copy\n");

  MakeDirectories(board.dir.At("elsewhere"));
  RunResult next = RunTfile(board.dir.At("elsewhere"), {"/C" + board.dir.At("TFILE.CFG")},
                            board.Environment(), {.timeoutSeconds = 60, .fileSizeLimit = 100});
  EXPECT_EQ(next.exitCode, 1) << next.err;
  EXPECT_EQ(ReadFile(board.OnC("out/ALLFILES.TXT")), NewAll());
  EXPECT_EQ(ReadFile(board.OnC("out/NEWFILES.TXT")), NewNew());
  for (const char* copy : {"out/ALLFILES.UTF", "out/NEWFILES.UTF"})
    EXPECT_EQ(ReadFile(board.OnC(copy)).rfind("Created by Tivok File 1.13 on ", 0), 0u) << copy;
  EXPECT_EQ(ReadFile(board.OnC("out/CATALOG.JSON")).rfind("{\"generator\":\"Tivok File", 0), 0u);
  EXPECT_NE(ReadFile(board.OnC("out/WEB/index.html")), "old site");
  EXPECT_EQ(ListDirectory(board.OnC("out")),
            "ALLFILES.TXT\nALLFILES.UTF\nCATALOG.JSON\nNEWFILES.TXT\nNEWFILES.UTF\nWEB\n");
}

// The process is stopped (by the seam before the commit) and can be acted on.
bool WaitUntilStopped(int pid) {
  for (int i = 0; i < 3000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T')
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Whoever can write the site's parent swaps the site for a link to another
// directory while the run writes: the commit refuses to exchange it, and
// the linked directory keeps every file.
TEST(CommitSite, ASiteSwappedForALinkLeavesTheLinkedDirectoryWhole) {
  PairBoard board;
  board.config.push_back("HTML_DIR OUT\\WEB");
  WriteFile(board.dir.At("out/WEB/.tfile-site"), "mark");
  WriteFile(board.dir.At("out/WEB/index.html"), "old site");
  WriteFile(board.dir.At("victim/photo.jpg"), "picture");
  WriteFile(board.dir.At("victim/deeper/notes.txt"), "notes");
  board.Write();
  StartedRun run = StartTfile(board.dir.path, {}, board.Environment("pause-before-commit"),
                              {.timeoutSeconds = 60});
  ASSERT_TRUE(WaitUntilStopped(run.pid));
  ASSERT_EQ(rename(board.dir.At("out/WEB").c_str(), board.dir.At("moved").c_str()), 0);
  ASSERT_EQ(symlink(board.dir.At("victim").c_str(), board.dir.At("out/WEB").c_str()), 0);
  kill(run.pid, SIGCONT);
  RunResult result = FinishTfile(run);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, std::string("tfile: cannot replace HTML_DIR OUT\\WEB: it has been "
                                    "replaced by a symlink") + kOldKeptTail);
  EXPECT_EQ(ListDirectory(board.dir.At("victim")), "deeper\nphoto.jpg\n");
  EXPECT_EQ(board.Read("victim/photo.jpg"), "picture");
  EXPECT_EQ(board.Read("victim/deeper/notes.txt"), "notes");
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\nWEB\n");
}

// What the sysop puts into the site while the run writes is carried into
// the new site at the commit, under the lock, byte for byte.
TEST(CommitSite, WhatIsPutIntoTheSiteDuringTheRunIsCarried) {
  for (const char* fault : {"pause-before-commit", "pause-before-commit,no-exchange"}) {
    SCOPED_TRACE(fault);
    PairBoard board;
    board.config.push_back("HTML_DIR OUT\\WEB");
    WriteFile(board.dir.At("out/WEB/.tfile-site"), "mark");
    WriteFile(board.dir.At("out/WEB/index.html"), "old site");
    board.Write();
    StartedRun run =
        StartTfile(board.dir.path, {}, board.Environment(fault), {.timeoutSeconds = 60});
    ASSERT_TRUE(WaitUntilStopped(run.pid));
    WriteFile(board.dir.At("out/WEB/robots.txt"), "User-agent: *\nDisallow: /\n");
    WriteFile(board.dir.At("out/WEB/images/new.png"), std::string("\x89PNG\r\n\x1a\n", 8));
    kill(run.pid, SIGCONT);
    RunResult result = FinishTfile(run);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(board.Read("out/WEB/robots.txt"), "User-agent: *\nDisallow: /\n");
    EXPECT_EQ(board.Read("out/WEB/images/new.png"), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(board.Read("out/WEB/index.html"), "old site");
    EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\nWEB\n");
  }
}

// Another file system mounted in the site cannot be carried: the run is
// refused, at the start or when it appears by the commit, and the site and
// the listings stay as they were.
TEST(CommitSite, AMountPointInTheSiteRefusesTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  for (bool atTheCommit : {false, true}) {
    SCOPED_TRACE(atTheCommit ? "at the commit" : "at the start");
    PairBoard board;
    board.config.push_back("HTML_DIR OUT\\WEB");
    WriteFile(board.dir.At("out/WEB/.tfile-site"), "mark");
    WriteFile(board.dir.At("out/WEB/index.html"), "old site");
    MakeDirectories(board.dir.At("out/WEB/images/cd"));
    std::string mountPoint = board.dir.At("out/WEB/images/cd");
    struct Unmount {
      std::string Path;
      bool Mounted = false;
      ~Unmount() {
        if (Mounted) umount2(Path.c_str(), MNT_DETACH);
      }
    } unmount{mountPoint};
    auto mountIt = [&] {
      unmount.Mounted = mount("tfile-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") == 0;
      return unmount.Mounted;
    };
    RunResult result;
    if (atTheCommit) {
      board.Write();
      StartedRun run = StartTfile(board.dir.path, {}, board.Environment("pause-before-commit"),
                                  {.timeoutSeconds = 60});
      ASSERT_TRUE(WaitUntilStopped(run.pid));
      bool mounted = mountIt();
      kill(run.pid, SIGCONT);
      result = FinishTfile(run);
      if (!mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    } else {
      if (!mountIt()) GTEST_SKIP() << "cannot mount a tmpfs here";
      result = board.RunWith("");
    }
    EXPECT_EQ(result.exitCode, 1);
    std::string problem = "HTML_DIR OUT\\WEB: it holds images/cd, a mount point, which cannot be "
                          "carried into the new site";
    EXPECT_EQ(result.err, atTheCommit ? "tfile: cannot replace " + problem + kOldKeptTail
                                      : "tfile: " + problem + "; nothing was changed.\n");
    EXPECT_EQ(board.Read("out/WEB/index.html"), "old site");
    EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
    EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\nWEB\n");
  }
}

// As nobody, in a site of its own: a file of root's that it may read but not
// link (the kernel's protected_hardlinks) is carried as a copy with its
// bytes, mode and time; one it may not read, or whose copy finds no room
// (a file-size limit), fails the run as a write failure does, and a
// directory it may not read refuses the run at its start; nothing changes.
TEST(CommitSite, AFileTheRunMayNotLinkIsCopiedOrFailsTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files of two users";
  if (std::string problem = UnprivilegedRunProblem(); !problem.empty()) GTEST_SKIP() << problem;
  if (ReadFile("/proc/sys/fs/protected_hardlinks") != "1\n")
    GTEST_SKIP() << "hard links of other users' files are not restricted here";
  struct Case {
    const char* what;
    mode_t mode;
    size_t size;
    uint64_t sizeLimit;
    const char* reason;  // nullptr: carried
    bool directory = false;  // shared.txt is in a directory of that mode
  };
  const Case kCases[] = {
      {"readable: copied", 0644, 13, 0, nullptr},
      {"unreadable", 0600, 13, 0, "Permission denied"},
      {"no room for the copy", 0644, 200000, 100000, "File too large"},
      {"unreadable directory", 0700, 13, 0, "Permission denied", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PairBoard board;
    board.config.push_back("HTML_DIR OUT\\WEB");
    board.Write();
    ASSERT_EQ(board.RunWith("").exitCode, 0);
    const std::string notes(c.size, 'n');
    std::string name = c.directory ? "private/shared.txt" : "shared.txt";
    std::string shared = board.dir.At("out/WEB/" + name);
    WriteFile(shared, notes);
    ASSERT_EQ(chmod(c.directory ? board.dir.At("out/WEB/private").c_str() : shared.c_str(), c.mode),
              0);
    SetFileTime(shared, LocalMoment(2021, 3, 4));
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
    for (const char* path : {"out", "out/ALLFILES.TXT", "out/NEWFILES.TXT", "out/WEB",
                             "out/WEB/.tfile-site", "out/WEB/index.html"})
      ASSERT_EQ(chown(board.dir.At(path).c_str(), kNobody, kNobody), 0) << path;
    struct stat before {};
    ASSERT_EQ(stat(shared.c_str(), &before), 0);
    std::string page = board.Read("out/WEB/area-1.html"), all = board.Read("out/ALLFILES.TXT");
    std::string site = ListDirectory(board.dir.At("out/WEB"));
    board.Listing("bbs/lists/games.lst", CrLf({"NEW.ZIP Brand new, again"}));

    RunResult result = board.RunWith(
        "", {.timeoutSeconds = 60, .fileSizeLimit = c.sizeLimit, .userId = kNobody});
    struct stat after {};
    ASSERT_EQ(stat(shared.c_str(), &after), 0);
    EXPECT_EQ(board.Read("out/WEB/" + name), notes);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_mtime, LocalMoment(2021, 3, 4));
    EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\nWEB\n");
    EXPECT_EQ(ListDirectory(board.dir.At("out/WEB")), site);
    if (!c.reason) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_NE(after.st_ino, before.st_ino) << "a copy, as no link may be made";
      EXPECT_NE(board.Read("out/ALLFILES.TXT"), all);
      EXPECT_NE(board.Read("out/WEB/area-1.html"), page);
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err,
                c.directory ? "tfile: HTML_DIR OUT\\WEB: cannot read private (" + board.Out() +
                                  "/WEB/private): " + c.reason + "; nothing was changed.\n"
                            : "tfile: cannot replace HTML_DIR OUT\\WEB: cannot carry shared.txt (" +
                                  board.Out() + "/WEB/shared.txt) into the new site: " + c.reason +
                                  kOldKeptTail);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(board.Read("out/ALLFILES.TXT"), all);
      EXPECT_EQ(board.Read("out/WEB/area-1.html"), page);
    }
  }
}

// A run killed once the site was exchanged leaves the old site under a
// temporary name. The next run finishes that commit: what came into the
// old site meanwhile is carried into the site, not removed, and what
// cannot be carried (a directory under a page name) stays where it is,
// through later runs too.
TEST(CommitSite, ARunKilledAfterTheExchangeLosesNoFileOfTheSysop) {
  PairBoard board;
  board.config.push_back("HTML_DIR OUT\\WEB");
  board.Write();
  ASSERT_EQ(board.RunWith("").exitCode, 0);
  WriteFile(board.dir.At("out/WEB/robots.txt"), "User-agent: *\n");
  RunResult killed = board.RunWith("stop-after-exchange-3");
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
  std::string old;
  for (const auto& entry : std::filesystem::directory_iterator(board.dir.At("out")))
    if (entry.path().filename().string().rfind(".WEB.tfile-", 0) == 0)
      old = entry.path().filename().string();
  ASSERT_FALSE(old.empty()) << ListDirectory(board.dir.At("out"));
  WriteFile(board.dir.At("out/" + old + "/late.txt"), "late");
  WriteFile(board.dir.At("out/" + old + "/area-9.html/photo.jpg"), "picture");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    RunResult next = board.RunWith("");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(board.Read("out/WEB/robots.txt"), "User-agent: *\n");
    EXPECT_EQ(board.Read("out/WEB/late.txt"), "late");
    EXPECT_EQ(ListDirectory(board.dir.At("out/" + old)), "area-9.html\n");
    EXPECT_EQ(board.Read("out/" + old + "/area-9.html/photo.jpg"), "picture");
    EXPECT_EQ(ListDirectory(board.dir.At("out")),
              old + "\nALLFILES.TXT\nNEWFILES.TXT\nWEB\n");
  }
}

// A process id that no process has (any longer).
pid_t DeadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The clean-up of stale temporaries removes only the exact temporaries of
// this run's outputs, of its user (or the output's owner) and of the kind
// the output makes.
TEST(CommitCleanUp, OnlyTheDeadTemporariesOfTheOutputsGo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files of two users";
  PairBoard board;
  std::string dead = std::to_string(DeadPid());
  WriteFile(board.dir.At("out/.photos.tfile-2024-summer/beach.jpg"), "beach");
  WriteFile(board.dir.At("out/.notes.tfile-4000000-backup"), "notes");
  // The listing and its dead temporary belong to the sysop (a run as root
  // gives the temporary the listing's owner): that temporary is the run's.
  std::string deadTemporary = "out/.ALLFILES.TXT.tfile-" + dead + "-abcdef";
  WriteFile(board.dir.At(deadTemporary), "dead temporary");
  for (const std::string& name : {std::string("out/ALLFILES.TXT"), deadTemporary})
    ASSERT_EQ(chown(board.dir.At(name).c_str(), kNobody, kNobody), 0);
  WriteFile(board.dir.At("out/.NEWFILES.TXT.tfile-" + dead + "-ghijkl~"), "dead backup");
  WriteFile(board.dir.At("out/.NEWFILES.TXT.tfile-" + dead + "-qwerty"), "another user's");
  ASSERT_EQ(chown(board.dir.At("out/.NEWFILES.TXT.tfile-" + dead + "-qwerty").c_str(), kNobody,
                  kNobody),
            0);
  WriteFile(board.dir.At("out/.ALLFILES.TXT.tfile-" + dead + "-zzzzzz/kept"), "a directory");
  RunResult result = board.RunWith("");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ListDirectory(board.dir.At("out")),
            ".ALLFILES.TXT.tfile-" + dead + "-zzzzzz\n.NEWFILES.TXT.tfile-" + dead +
                "-qwerty\n.notes.tfile-4000000-backup\n.photos.tfile-2024-summer\n"
                "ALLFILES.TXT\nNEWFILES.TXT\n");
  EXPECT_EQ(board.Read("out/.photos.tfile-2024-summer/beach.jpg"), "beach");
  EXPECT_EQ(board.Read("out/.notes.tfile-4000000-backup"), "notes");
  EXPECT_EQ(board.Read("out/ALLFILES.TXT"), NewAll());
}

struct ForbiddenCase {
  const char* what;
  const char* line;  // added to the configuration
  std::string message;
};

// Outputs that must not be written are refused before anything is: the
// board's own files, the commit's own names, a link another user planted
// in a shared directory. Nothing changes.
TEST(CommitOutputs, OutputsThatMustNotBeAreRefused) {
  const ForbiddenCase cases[] = {
      {"a download", "JSON_CATALOGUE C:\\BBS\\FILES\\GAMES\\NEW.ZIP",
       "tfile: cannot write the JSON catalogue C:\\BBS\\FILES\\GAMES\\NEW.ZIP: it would replace "
       "new.zip in the download directory of area 1, which is not an earlier output of Tivok "
       "File; nothing was changed.\n"},
      {"the lock's name", "JSON_CATALOGUE OUT\\.tfile.lock",
       "tfile: cannot write the JSON catalogue OUT\\.tfile.lock: .tfile.lock is the name of the "
       "file beside the outputs that guards their replacement; nothing was changed.\n"},
      {"the journal's name", "UTF8_ALLFILES OUT\\.tfile.journal",
       "tfile: cannot write the UTF-8 copy OUT\\.tfile.journal: .tfile.journal is the name of "
       "the file beside the outputs that guards their replacement; nothing was changed.\n"},
  };
  for (const ForbiddenCase& c : cases) {
    SCOPED_TRACE(c.what);
    PairBoard board;
    board.config.push_back(c.line);
    RunResult result = board.RunWith("");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(board.Read("out/ALLFILES.TXT"), kOldAll);
    EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\n");
    EXPECT_EQ(std::filesystem::file_size(board.OnC("bbs/Files/games/new.zip")), 100u);
  }
}

// In a world-writable sticky directory a link of another user is not
// followed (the kernel's rule for such links): the file it names stays.
TEST(CommitOutputs, AForeignLinkInASharedDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files of two users";
  PairBoard board;
  WriteFile(board.dir.At("passwd"), "root:x:0:0\n");
  ASSERT_EQ(unlink(board.dir.At("out/ALLFILES.TXT").c_str()), 0);
  ASSERT_EQ(symlink(board.dir.At("passwd").c_str(), board.dir.At("out/ALLFILES.TXT").c_str()), 0);
  ASSERT_EQ(lchown(board.dir.At("out/ALLFILES.TXT").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(board.dir.At("out").c_str(), 01777), 0);
  RunResult result = board.RunWith("");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "tfile: cannot write the all-files listing OUT\\ALLFILES.TXT: it is a symlink of "
            "another user in a directory that everyone may write; nothing was changed.\n");
  EXPECT_EQ(board.Read("passwd"), "root:x:0:0\n");
  EXPECT_EQ(board.Read("out/NEWFILES.TXT"), kOldNew);
}

// An output kept in a download directory for callers to fetch is an
// earlier output of the same form: it is still replaced, a JSON catalogue
// too, as the program writes it or laid out by hand.
TEST(CommitOutputs, AnOutputKeptInADownloadDirectoryIsStillReplaced) {
  const struct {
    const char* line;
    const char* name;
    const char* earlier;
    std::string begins;
  } cases[] = {
      {"ALLFILES C:\\BBS\\FILES\\GAMES\\ALLFILES.TXT", "ALLFILES.TXT",
       "Created by Tivok File 1.13 on Sunday May 19, 2024 at 10:00\r\n", kPreamble},
      {"JSON_CATALOGUE C:\\BBS\\FILES\\GAMES\\CATALOG.JSN", "CATALOG.JSN",
       "{\"generator\":\"Tivok File 1.13\",\"board\":null}", "{\"generator\":\"Tivok File 1.13\","},
      {"JSON_CATALOGUE C:\\BBS\\FILES\\GAMES\\CATALOG.JSN", "CATALOG.JSN",
       "{\n  \"generator\" : \"Tivok File 1.13\",\n  \"board\": null\n}\n",
       "{\"generator\":\"Tivok File 1.13\","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.earlier);
    PairBoard board;
    board.config = {"PROBOARD_PATH C:\\PB", "INCLUDE 1", c.line};
    std::string path = board.OnC(std::string("bbs/Files/games/") + c.name);
    WriteFile(path, c.earlier);
    RunResult result = board.RunWith("");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(path).rfind(c.begins, 0), 0u);
  }
}

// A directory under a name the site uses, holding the sysop's files: the
// run is refused and the directory is left whole.
TEST(CommitSite, ADirectoryUnderAPageNameRefusesTheRun) {
  PairBoard board;
  board.config.push_back("HTML_DIR OUT\\WEB");
  WriteFile(board.dir.At("out/WEB/.tfile-site"), "mark");
  WriteFile(board.dir.At("out/WEB/area-99.html/photo.jpg"), "picture");
  RunResult result = board.RunWith("");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "tfile: HTML_DIR OUT\\WEB: it holds area-99.html, which Tivok File did not write; "
            "nothing was changed.\n");
  EXPECT_EQ(board.Read("out/WEB/area-99.html/photo.jpg"), "picture");
  EXPECT_EQ(ListDirectory(board.dir.At("out")), "ALLFILES.TXT\nNEWFILES.TXT\nWEB\n");
}

}  // namespace
