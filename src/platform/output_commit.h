#pragma once
// Replacing a set of outputs together. Each output is first made complete
// under a temporary name beside it (a file, or a directory such as a web
// site); the commit then puts all of them in place, so that readers see
// every old output or every new one, never a mix, even when a step fails or
// the run is killed in the middle.
//
// How: each directory of the outputs, known by its device and inode however
// it is spelled, is opened once and locked once (flock on ".tfile.lock" in
// it, the directories taken in the order of their identities, so that two
// runs never wait for each other); the commit starts only once every lock
// is held. The outputs are made durable with one syncfs per file system.
// A journal ".tfile.journal" in each directory, naming by bare name each
// output there, its temporary and the identity of the new version, is
// written and synced. Where an old output exists it is exchanged with its
// temporary atomically (renameat2 RENAME_EXCHANGE, on the directory's
// descriptor); where none exists the temporary is renamed. When a later
// step fails, every earlier one is turned back. Once all are in place the
// old versions are removed (an old directory through the descriptor it was
// checked through), the directories synced and the journals removed. A run
// killed in between leaves the journals, and the next run's RecoverOutputs
// finishes that commit (or, if it cannot, undoes it) before it writes
// anything, provided each journal is the run user's own and names only the
// outputs it is configured to write there (see commit_journal.h).
//
// Where the file system has no exchange (EINVAL or ENOSYS), an old file is
// first hard-linked to "<temporary>~" and the new one renamed over it (the
// name never goes missing), and an old directory is renamed to
// "<temporary>~" before the new one takes its name (the name is missing
// for the moment between the two renames). The journal records which, so
// both are finished or undone like an exchange.
//
// Temporaries are named ".<NAME>.tfile-<pid>-<XXXXXX>" and stay locked
// (flock) while the process that made them lives, so that a later run
// removes only those of runs that died, never one that a running process
// or a journal still needs.
//
// Waiting for a lock that another run holds: tried again every few
// milliseconds, a termination signal ends the wait (the stop flag), after
// two seconds standard error says whom the run waits for, and after
// TFILE_LOCK_WAIT seconds (300 when not set; 0: no wait) the run gives up.
//
// Test seam (fault_seams.h: only in the test build): TFILE_TEST_FAULT
// holds comma-separated faults for the commit: "exchange-N" fails the
// replacement of the N-th output (from 1) with EPERM;
// "stop-after-exchange-N" kills the process (SIGKILL) once the N-th
// output is in place; "no-exchange" makes the exchange report EINVAL, as a
// file system without it does; "pause-before-commit" stops the process
// (SIGSTOP) before it takes the locks, for a test to change the outputs'
// directories before it continues.

#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/carried_entries.h"
#include "platform/error.h"
#include "platform/fd.h"

struct TaskPool;

// One output of a commit.
struct CommitOutput {
  std::string TempPath;    // the complete new version, a sibling of TargetPath
  std::string TargetPath;  // host path that it replaces or creates
  bool IsDirectory = false;
  std::string DosName;     // as configured, for messages ("C:\PB\ALLFILES.TXT")
  // Of a directory: what each entry of its old version is (by name and
  // kind). Just before the exchange, under the lock, the entries the
  // program did not write are carried into the new version (a refused one
  // or a mount point refuses the commit); once the new version is in
  // place, the old one gives up only what the program wrote and what was
  // carried (see carried_entries.h). Unset: every entry is the program's.
  EntryClaimOf ClaimEntry;
};

struct CommitFailure {
  Error Cause;           // Lock, Journal, Replace or Recover; the host path concerned
  int Index = -1;        // the output concerned, or -1 (a lock, a journal)
  std::string DosPath;   // the DOS spelling of Cause.Path, where there is one
  std::string Problem;   // where no errno says it: "is not a regular file", ...
  // True: every old output is as it was (a first run: no output exists).
  // False: the outputs could not all be put back; the journal stays and the
  // next run finishes or undoes the commit.
  bool OldKept = true;
};

// The lock was being waited for when a termination signal asked the run to
// stop: nothing was changed.
inline bool StoppedWhileWaiting(const CommitFailure& failure) {
  return failure.Cause.What == Step::Lock && failure.Cause.Errno == EINTR;
}

// Puts every output in place, or none. Targets are real paths (a symlink
// would be replaced itself, not its target). On success the temporaries'
// names are gone (they held the old versions, now removed). On failure
// with OldKept, each temporary is back under its name holding its new
// version, for the caller to remove; without OldKept the caller must
// leave them (ReleaseTemporary), since the journal names them. Termination
// signals wait until the commit is over. The old versions are removed on
// the pool's workers where there is a pool.
bool CommitOutputs(const std::vector<CommitOutput>& outputs, CommitFailure& failure,
                   TaskPool* tasks = nullptr);

// At start-up, before any output is written: under the lock of each
// directory of the given outputs (TempPath unused), finishes or undoes a
// commit that a killed run left there, then removes the temporaries of
// those outputs that runs which died left. False (with the reason) when a
// journal cannot be trusted or resolved; nothing is touched then.
bool RecoverOutputs(const std::vector<CommitOutput>& outputs, CommitFailure& failure);

// "another run still holds C:\PB\.tfile.lock (/srv/pb/.tfile.lock)" and the
// like, for the run's message; the output's own name where there is one is
// for the caller to say.
std::string DescribeCommitFailure(const CommitFailure& failure);

// A temporary of this run beside an output, locked while the run lives.
struct OutputTemporary {
  std::string Path;
  bool IsDirectory = false;
  Fd Lock;
};

// Creates an empty temporary file beside targetPath with the given mode;
// fd is open for writing. False with errno's value in errorNumber.
bool CreateTemporaryFile(const std::string& targetPath, mode_t mode, OutputTemporary& temporary,
                         Fd& fd, int& errorNumber);
// Creates an empty temporary directory beside targetPath (mode 0777 less
// the umask), to be filled and then committed with IsDirectory set.
bool CreateTemporaryDirectory(const std::string& targetPath, OutputTemporary& temporary,
                              int& errorNumber);
// Removes the temporary (a directory with all it holds) and drops its lock.
void RemoveTemporary(OutputTemporary& temporary);
// After a successful commit: the name no longer holds this run's temporary;
// drops the lock and forgets the name.
void ReleaseTemporary(OutputTemporary& temporary);

// The names the commit keeps beside the outputs, which no output may take.
bool IsCommitFileName(std::string_view name);
