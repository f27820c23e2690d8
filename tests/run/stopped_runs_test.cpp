// Runs with every form on, ended early from outside: a termination signal
// at any moment, or memory running out at any point. Every such run says
// what happened once, leaves the old outputs as they were (or, once its
// commit has begun, the new set whole) and no temporary at its exit.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/board.h"
#include "support/sanitizers.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEpoch[] = "1716000000";
constexpr char kStopped[] = "tfile: stopped by SIGTERM; the old outputs are left as they were.\n";
constexpr char kStoppedAfterCommit[] = "tfile: stopped by SIGTERM; the new outputs are in place.\n";
constexpr char kOutOfMemory[] = "tfile: out of memory; the old outputs are left as they were.\n";
constexpr char kOutOfMemoryInCommit[] =
    "tfile: out of memory while the outputs were replaced; the next run finishes or undoes the "
    "change.\n";

// The outputs of the board: their names (the site's pages below WEB/) and bytes.
using Outputs = std::map<std::string, std::string>;

constexpr const char* kOutputNames[] = {"ALLFILES.TXT", "NEWFILES.TXT", "ALLUTF8.TXT",
                                        "NEWUTF8.TXT", "ALLFILES.ZIP", "NEWFILES.ZIP",
                                        "FILES.JSON", "WEB"};

// A generated board with every form on; its outputs beside the download
// directories in c/Board.
struct EveryFormBoard {
  TempDir dir;
  EveryFormBoard(int areas, int files) {
    std::string command = std::string(TFILE_MAKE_BOARD) + " " + dir.path + " " +
                          std::to_string(areas) + " " + std::to_string(files) + " 7 " + kEpoch +
                          " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string config = ReadFile(dir.At("TFILE.CFG"));
    config += "UTF8_ALLFILES C:\\BOARD\\ALLUTF8.TXT\r\nUTF8_NEWFILES C:\\BOARD\\NEWUTF8.TXT\r\n"
              "ALLFILES_ZIP C:\\BOARD\\ALLFILES.ZIP\r\nNEWFILES_ZIP C:\\BOARD\\NEWFILES.ZIP\r\n"
              "HTML_DIR C:\\BOARD\\WEB\r\nJSON_CATALOGUE C:\\BOARD\\FILES.JSON\r\n";
    WriteFile(dir.At("TFILE.CFG"), config);
    fs::create_directory(dir.At("old"));
    MakeOldOutputs();
  }
  std::string Board() const { return dir.At("c/Board"); }
  std::map<std::string, std::string> Environment(const char* epoch = kEpoch) const {
    return {{"TFILE_DRIVE_C", dir.At("c")}, {"SOURCE_DATE_EPOCH", epoch},
            {"LANG", "C"}, {"LC_ALL", "C"}};
  }
  // The outputs of a run a day earlier, kept aside, which a stopped run
  // must leave alone.
  void MakeOldOutputs() const {
    RunResult result = RunTfile(dir.path, {}, Environment("1715913600"), {.timeoutSeconds = 120});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const char* name : kOutputNames)
      fs::copy(Board() + "/" + name, dir.At("old/") + name, fs::copy_options::recursive);
  }
  void PutOldOutputs() const {
    for (const char* name : kOutputNames) {
      fs::remove_all(Board() + "/" + name);
      fs::copy(dir.At("old/") + name, Board() + "/" + name, fs::copy_options::recursive);
    }
  }
  // Everything but the download directories (not entered: a board of many
  // files is read between every two runs) and the area records.
  Outputs Read() const {
    Outputs outputs;
    const std::string board = Board() + "/";
    for (auto entry = fs::recursive_directory_iterator(board);
         entry != fs::recursive_directory_iterator(); ++entry) {
      std::string name = entry->path().string().substr(board.size());
      if (name == "Files") entry.disable_recursion_pending();
      if (name == "Files" || name == "filecfg.pro") continue;
      outputs[name] = entry->is_regular_file() ? ReadFile(entry->path().string()) : "directory";
    }
    return outputs;
  }
  StartedRun Start(const RunLimits& limits = {.timeoutSeconds = 120}) const {
    return StartTfile(dir.path, {}, Environment(), limits);
  }
};

bool HasTemporary(const std::string& directory) {
  for (const auto& entry : fs::directory_iterator(directory))
    if (entry.path().filename().string().find(".tfile-") != std::string::npos) return true;
  return false;
}

// Names left by a run beside the outputs or in the site: a temporary, a
// journal, a lock.
std::string LeftOver(const Outputs& outputs) {
  std::string left;
  for (const auto& [name, bytes] : outputs)
    if (name.find(".tfile") != std::string::npos && name != "WEB/.tfile-site") left += name + "\n";
  return left;
}

// A board whose run takes about a second with every form on, on two cores
// as on many; under a sanitizer, whose runs are several times slower, half
// of it, so that the sweep stays within the time of a CI job.
constexpr bool kUnderSanitizer = TFILE_UNDER_ADDRESS_SANITIZER || TFILE_UNDER_THREAD_SANITIZER;
constexpr int kSweepAreas = kUnderSanitizer ? 240 : 340;
constexpr int kSweepFiles = kUnderSanitizer ? 150 : 210;

TEST(StoppedRuns, SigtermAtAnyMomentLeavesTheOldOutputsOrTheNewOnesAndNoTemporary) {
  EveryFormBoard board(kSweepAreas, kSweepFiles);
  // The new outputs; when a run here begins to write and when its commit
  // is over, its temporaries gone (the quickest of a few, as the caches
  // are warm for the stopped ones).
  RunResult result;
  using Clock = std::chrono::steady_clock;
  auto took = Clock::duration::max(), writing = Clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    auto began = Clock::now();
    StartedRun whole = board.Start();
    auto waitWhile = [&](bool temporary) {
      while (HasTemporary(board.Board()) == temporary &&
             Clock::now() - began < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      return Clock::now() - began;
    };
    writing = std::min(writing, waitWhile(false));
    took = std::min(took, waitWhile(true));
    result = FinishTfile(whole);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  const Outputs fresh = board.Read();
  ASSERT_EQ(LeftOver(fresh), "");
  board.PutOldOutputs();
  const Outputs old = board.Read();

  constexpr int kMoments = 40;
  int stopped = 0, finished = 0, early = 0;
  // A few before the writing begins, the rest spread over it to the end.
  // A signal that comes before main has blocked it kills the process
  // outright, before it has done anything. On a loaded machine a run may
  // end before its moment or be killed before it starts: the moments are
  // then gone through again until 30 runs were stopped on their way.
  for (int attempt = 0; attempt < 4 * kMoments && (attempt < kMoments || stopped < 30);
       ++attempt) {
    int moment = attempt % kMoments + 1;
    auto delay = moment <= 4 ? writing * moment / 4
                             : writing + (took - writing) * (moment - 4) / (kMoments - 3);
    SCOPED_TRACE("SIGTERM after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) +
                 " us");
    StartedRun run = board.Start();
    std::this_thread::sleep_for(delay);
    kill(run.pid, SIGTERM);
    result = FinishTfile(run);
    Outputs after = board.Read();
    EXPECT_EQ(LeftOver(after), "");
    if (result.exitCode == 0) {  // done before the signal came
      ++finished;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(after == fresh);
    } else if (result.err.empty()) {  // killed before it began
      ++early;
      EXPECT_EQ(result.exitCode, 128 + SIGTERM);
      EXPECT_TRUE(after == old) << "an old output was changed";
    } else {
      ++stopped;
      EXPECT_EQ(result.exitCode, 128 + SIGTERM);
      if (result.err == kStoppedAfterCommit) {
        EXPECT_TRUE(after == fresh) << "the commit's outputs are not whole";
      } else {
        EXPECT_EQ(result.err, kStopped);
        EXPECT_TRUE(after == old) << "an old output was changed";
      }
    }
    if (after != old) board.PutOldOutputs();
  }
  EXPECT_GE(stopped, 30) << "too few runs were stopped on their way: " << finished
                         << " finished first, " << early << " were killed before they began";
}

// Each termination signal is named in the message and ends the run by
// itself.
TEST(StoppedRuns, EachTerminationSignalIsNamedAndEndsTheRun) {
  EveryFormBoard board(240, 150);
  const Outputs old = board.Read();
  const struct {
    int number;
    const char* name;
  } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
  for (const auto& signal : signals) {
    SCOPED_TRACE(signal.name);
    StartedRun run = board.Start();
    for (int i = 0; i < 600000 && !HasTemporary(board.Board()); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(run.pid, signal.number);
    RunResult result = FinishTfile(run);
    EXPECT_EQ(result.exitCode, 128 + signal.number);
    EXPECT_EQ(result.err, std::string("tfile: stopped by ") + signal.name +
                              "; the old outputs are left as they were.\n");
    Outputs after = board.Read();
    EXPECT_EQ(LeftOver(after), "");
    EXPECT_TRUE(after == old) << "an old output was changed";
  }
}

// The board check stops the same way: no report, which would miss a part,
// and the process dies by the signal.
TEST(StoppedRuns, SigtermStopsTheCheckWithoutAReport) {
  EveryFormBoard board(240, 150);
  int stopped = 0;
  for (int delayMs : {30, 60, 90, 120}) {
    SCOPED_TRACE("SIGTERM after " + std::to_string(delayMs) + " ms");
    StartedRun run = StartTfile(board.dir.path, {"--check"}, board.Environment(),
                                {.timeoutSeconds = 120});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(run.pid, SIGTERM);
    RunResult result = FinishTfile(run);
    if (result.exitCode != 128 + SIGTERM) continue;  // done before the signal came
    if (result.err.empty()) continue;                // killed before it began
    ++stopped;
    EXPECT_EQ(result.err, "tfile: stopped by SIGTERM; no report was made\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_GT(stopped, 0) << "no check was stopped on its way";
}

// From a limit too small to start up to one that lets every form finish:
// each run lists the board or fails with the one message; a run that ran
// out during its commit leaves the journal, and the next run settles it.
TEST(StoppedRuns, MemoryRunningOutWithEveryFormSaysSoOnceAndLeavesNoTemporary) {
  if (TFILE_SANITIZER_RESERVES_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit allows";
  EveryFormBoard board(20, 500);
  board.PutOldOutputs();
  const Outputs old = board.Read();
  int ranOut = 0;
  for (uint64_t megabytes = 20; megabytes <= 200; megabytes += 5) {
    SCOPED_TRACE("address space " + std::to_string(megabytes) + " MB");
    StartedRun run = board.Start({.timeoutSeconds = 60, .addressSpace = megabytes << 20});
    RunResult result = FinishTfile(run);
    ASSERT_FALSE(result.timedOut);
    if (result.exitCode == 127) continue;  // the loader itself found no room
    Outputs after = board.Read();
    if (result.exitCode == 0) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(LeftOver(after), "");
      EXPECT_EQ(after.count("WEB/index.html"), 1u);
      EXPECT_NE(after["ALLFILES.TXT"], old.at("ALLFILES.TXT"));
    } else if (result.err == kOutOfMemoryInCommit) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_NE(after.count(".tfile.journal"), 0u);
      StartedRun next = board.Start();
      RunResult settled = FinishTfile(next);
      EXPECT_EQ(settled.exitCode, 0) << settled.err;
      EXPECT_EQ(LeftOver(board.Read()), "");
    } else {
      ++ranOut;
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, kOutOfMemory);
      EXPECT_EQ(LeftOver(after), "");
      EXPECT_TRUE(after == old) << "an old output was changed";
    }
    if (board.Read() != old) board.PutOldOutputs();
  }
  EXPECT_GT(ranOut, 0) << "no limit made the run run out of memory";
}

}  // namespace
