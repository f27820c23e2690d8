#include "platform/output_commit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/commit_journal.h"
#include "platform/stop_flag.h"

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

struct DirectoryCase {
  const char* fault;  // TFILE_TEST_FAULT
  bool replaced;
};

// A directory (a web site) replaced together with a file, by the exchange
// and by the fallback for file systems without it; when the file's
// replacement fails, the old directory is back whole.
TEST(OutputCommitTest, DirectoryAndFileAreReplacedTogetherOrNotAtAll) {
  const DirectoryCase cases[] = {{"", true},
                                 {"no-exchange", true},
                                 {"exchange-2", false},
                                 {"no-exchange,exchange-2", false}};
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.fault);
    ScopedVariable fault("TFILE_TEST_FAULT", std::string(c.fault));
    TempDir dir;
    WriteFile(dir.At("web/index.html"), "old site");
    WriteFile(dir.At("web/area/1.html"), "old area");
    WriteFile(dir.At("ALLFILES.TXT"), "old listing");

    OutputTemporary site, listing;
    int errorNumber = 0;
    Fd fd;
    ASSERT_TRUE(CreateTemporaryDirectory(dir.At("web"), site, errorNumber)) << errorNumber;
    ASSERT_TRUE(CreateTemporaryFile(dir.At("ALLFILES.TXT"), 0644, listing, fd, errorNumber));
    ASSERT_EQ(write(fd.Get(), "new listing", 11), 11);
    fd.Reset();
    WriteFile(site.Path + "/index.html", "new site");

    CommitFailure error;
    bool committed =
        CommitOutputs({{site.Path, dir.At("web"), true, "WEB", {}},
                       {listing.Path, dir.At("ALLFILES.TXT"), false, "ALLFILES.TXT", {}}},
                      error);
    EXPECT_EQ(committed, c.replaced);
    if (committed) {
      ReleaseTemporary(site);
      ReleaseTemporary(listing);
      EXPECT_EQ(ListDirectory(dir.At("web")), "index.html\n");
      EXPECT_EQ(ReadFile(dir.At("web/index.html")), "new site");
      EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "new listing");
    } else {
      EXPECT_EQ(error.Index, 1);
      EXPECT_EQ(error.Cause.Errno, EPERM);
      EXPECT_EQ(error.Cause.What, Step::Replace);
      EXPECT_TRUE(error.OldKept);
      RemoveTemporary(site);
      RemoveTemporary(listing);
      EXPECT_EQ(ReadFile(dir.At("web/area/1.html")), "old area");
      EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "old listing");
    }
    EXPECT_EQ(ListDirectory(dir.path), "ALLFILES.TXT\nweb\n");
  }
}

// A listing to commit in dir, its temporary written.
struct Pending {
  OutputTemporary Temporary;
  CommitOutput Output;
  Pending(const std::string& target, const std::string& dosName) {
    Fd fd;
    int errorNumber = 0;
    EXPECT_TRUE(CreateTemporaryFile(target, 0644, Temporary, fd, errorNumber)) << errorNumber;
    EXPECT_EQ(write(fd.Get(), "new", 3), 3);
    Output = CommitOutput{Temporary.Path, target, false, dosName, {}};
  }
  ~Pending() { RemoveTemporary(Temporary); }
};

// One directory under three spellings (plain, with "./", through a link)
// is locked once: the commit does not wait for itself.
TEST(OutputCommitTest, OneDirectoryUnderSeveralSpellingsIsLockedOnce) {
  ScopedVariable wait("TFILE_LOCK_WAIT", std::string("0"));
  TempDir dir;
  MakeDirectories(dir.At("pb"));
  ASSERT_EQ(symlink(dir.At("pb").c_str(), dir.At("link").c_str()), 0);
  WriteFile(dir.At("pb/ALLFILES.TXT"), "old");
  Pending all(dir.At("pb/ALLFILES.TXT"), "C:\\PB\\ALLFILES.TXT");
  Pending fresh(dir.At("pb/./NEWFILES.TXT"), "NEWFILES.TXT");
  Pending linked(dir.At("link/CATALOG.JSON"), "C:\\LINK\\CATALOG.JSON");
  CommitFailure error;
  ASSERT_TRUE(CommitOutputs({all.Output, fresh.Output, linked.Output}, error))
      << DescribeCommitFailure(error);
  for (Pending* pending : {&all, &fresh, &linked}) ReleaseTemporary(pending->Temporary);
  EXPECT_EQ(ListDirectory(dir.At("pb")), "ALLFILES.TXT\nCATALOG.JSON\nNEWFILES.TXT\n");
  EXPECT_EQ(ReadFile(dir.At("pb/ALLFILES.TXT")), "new");
}

struct LockCase {
  const char* what;
  const char* wait;  // TFILE_LOCK_WAIT
  bool stop;         // the stop flag set while the commit waits
  int errorNumber;
  const char* message;  // after "C:\PB\.tfile.lock (<dir>/.tfile.lock)"
};

// Another run holds the lock: the commit gives up at once with a wait of
// 0, and a stop request ends a long wait; either way nothing is changed.
TEST(OutputCommitTest, ALockHeldElsewhereEndsTheCommitWithTheOldOutputs) {
  const LockCase cases[] = {
      {"no wait", "0", false, EWOULDBLOCK, "another run still holds "},
      {"stopped while waiting", "60", true, EINTR, "stopped while waiting for "},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedVariable wait("TFILE_LOCK_WAIT", std::string(c.wait));
    TempDir dir;
    WriteFile(dir.At("ALLFILES.TXT"), "old");
    int held = open(dir.At(".tfile.lock").c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Pending all(dir.At("ALLFILES.TXT"), "C:\\PB\\ALLFILES.TXT");
    std::thread stopper;
    if (c.stop)
      stopper = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        RequestStop(SIGTERM);
      });
    auto start = std::chrono::steady_clock::now();
    CommitFailure error;
    EXPECT_FALSE(CommitOutputs({all.Output}, error));
    if (stopper.joinable()) stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(error.Cause.What, Step::Lock);
    EXPECT_EQ(error.Cause.Errno, c.errorNumber);
    EXPECT_EQ(StoppedWhileWaiting(error), c.stop);
    EXPECT_TRUE(error.OldKept);
    EXPECT_EQ(DescribeCommitFailure(error),
              std::string(c.message) + "C:\\PB\\.tfile.lock (" + dir.At(".tfile.lock") + ")");
    EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "old");
    close(held);
  }
}

// A FIFO or a link under the lock's name: refused at once, never waited on.
TEST(OutputCommitTest, ALockThatIsNoRegularFileIsRefused) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    TempDir dir;
    WriteFile(dir.At("ALLFILES.TXT"), "old");
    WriteFile(dir.At("elsewhere"), "keep");
    if (fifo) {
      ASSERT_EQ(mkfifo(dir.At(".tfile.lock").c_str(), 0644), 0);
    } else {
      ASSERT_EQ(symlink(dir.At("elsewhere").c_str(), dir.At(".tfile.lock").c_str()), 0);
    }
    Pending all(dir.At("ALLFILES.TXT"), "ALLFILES.TXT");
    CommitFailure error;
    EXPECT_FALSE(CommitOutputs({all.Output}, error));
    EXPECT_EQ(DescribeCommitFailure(error), "cannot lock .tfile.lock (" + dir.At(".tfile.lock") +
                                                "): it is not a regular file");
    EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "old");
    EXPECT_EQ(ReadFile(dir.At("elsewhere")), "keep");
  }
}

// What a killed run left: a journal naming both listings, the new
// versions under their temporaries, and (when the run got that far) the
// new-files listing exchanged already. A commit of which nothing is in
// place is undone (the run may have died among the journals of several
// directories); one that has begun is finished.
TEST(OutputCommitTest, RecoveryFinishesWhatBeganAndUndoesWhatDidNot) {
  for (bool begun : {false, true}) {
    SCOPED_TRACE(begun ? "one in place" : "none in place");
    TempDir dir;
    std::vector<JournalEntry> entries;
    for (const char* name : {"ALLFILES.TXT", "NEWFILES.TXT"}) {
      std::string temp = std::string(".") + name + ".tfile-999999999-abcdef";
      WriteFile(dir.At(name), "old");
      WriteFile(dir.At(temp), "new");
      struct stat info {};
      ASSERT_EQ(stat(dir.At(temp).c_str(), &info), 0);
      entries.push_back({CommitStep::Exchange, false, static_cast<uint64_t>(info.st_dev),
                         static_cast<uint64_t>(info.st_ino), name, temp, temp});
    }
    if (begun) {
      ASSERT_EQ(renameat2(AT_FDCWD, dir.At(entries[1].Temp).c_str(), AT_FDCWD,
                          dir.At("NEWFILES.TXT").c_str(), RENAME_EXCHANGE),
                0);
    }
    WriteFile(dir.At(".tfile.journal"), EncodeJournal(entries));
    CommitFailure failure;
    ASSERT_TRUE(RecoverOutputs({{"", dir.At("ALLFILES.TXT"), false, "ALLFILES.TXT", {}},
                                {"", dir.At("NEWFILES.TXT"), false, "NEWFILES.TXT", {}}},
                               failure))
        << DescribeCommitFailure(failure);
    EXPECT_EQ(ListDirectory(dir.path), "ALLFILES.TXT\nNEWFILES.TXT\n");
    EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), begun ? "new" : "old");
    EXPECT_EQ(ReadFile(dir.At("NEWFILES.TXT")), begun ? "new" : "old");
  }
}

// A journal that names a live run's temporary (its lock held) as the new
// version of an output it never put in place: undone, and the temporary
// stays for the run that holds it.
TEST(OutputCommitTest, RecoveryLeavesATemporaryThatALiveRunHolds) {
  TempDir dir;
  const std::string temp = ".ALLFILES.TXT.tfile-1-aaaaaa";
  WriteFile(dir.At("ALLFILES.TXT"), "old");
  WriteFile(dir.At(temp), "another run's");
  int held = open(dir.At(temp).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  WriteFile(dir.At(".tfile.journal"),
            EncodeJournal({{CommitStep::Create, false, 1, 1, "ALLFILES.TXT", temp, ""}}));
  CommitFailure failure;
  EXPECT_TRUE(RecoverOutputs({{"", dir.At("ALLFILES.TXT"), false, "ALLFILES.TXT", {}}}, failure));
  close(held);
  EXPECT_EQ(ListDirectory(dir.path), temp + "\nALLFILES.TXT\n");
  EXPECT_EQ(ReadFile(dir.At(temp)), "another run's");
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "old");
}

}  // namespace
