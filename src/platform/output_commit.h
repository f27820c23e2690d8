#pragma once
// Replacing a set of outputs together. Each output is first made complete
// under a temporary name beside it (a file, or a directory such as a web
// site); the commit then puts all of them in place, so that readers see
// every old output or every new one, never a mix, even when a step fails or
// the run is killed in the middle.
//
// How: a lock beside the outputs (flock on ".tfile.lock" in each directory
// concerned, taken in the order of the directory names) is held for the
// whole commit, so two runs never interleave. A journal ".tfile.journal",
// beside the first output, is written and synced naming each output, its
// temporary and the identity (device, inode) of the new version. Where an
// old output exists it is exchanged with its temporary atomically
// (renameat2 RENAME_EXCHANGE); where none exists the temporary is renamed.
// When a later step fails, every earlier one is turned back. Once all are
// in place the old versions are removed, the directories synced and the
// journal removed. A run killed in between leaves the journal, and the next
// run's RecoverOutputs finishes that commit (or, if it cannot, undoes it)
// before it writes anything.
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
// Test seam (fault_seams.h: only in the test build): TFILE_TEST_FAULT holds comma-separated
// faults for the commit: "exchange-N" fails the replacement of the N-th
// output (from 1) with EPERM; "stop-after-exchange-N" kills the process
// (SIGKILL) once the N-th output is in place; "no-exchange" makes the
// exchange report EINVAL, as a file system without it does.

#include <sys/types.h>

#include <string>
#include <vector>

// One output of a commit.
struct CommitOutput {
  std::string TempPath;    // the complete new version, a sibling of TargetPath
  std::string TargetPath;  // host path that it replaces or creates
  bool IsDirectory = false;
};

struct CommitError {
  int Index = -1;         // the output concerned, or -1 (the lock, the journal)
  std::string Path;       // host path concerned
  std::string Step;       // "lock", "journal", "replace", "recover"
  int ErrorNumber = 0;
  // True: every old output is as it was (a first run: no output exists).
  // False: the outputs could not all be put back; the journal stays and the
  // next run finishes or undoes the commit.
  bool OldKept = true;
};

// Puts every output in place, or none. Targets are real paths (a symlink
// would be replaced itself, not its target). On success the temporaries'
// names are gone (they held the old versions, now removed). On failure
// with OldKept, each temporary is back under its name holding its new
// version, for the caller to remove; without OldKept the caller must
// leave them (ReleaseTemporary), since the journal names them. A
// termination signal only sets the stop flag: the commit runs to its end.
bool CommitOutputs(const std::vector<CommitOutput>& outputs, CommitError& error);

// At start-up, before any output is written: under the lock of each
// directory of the given targets, finishes or undoes a commit that a killed
// run left there, then removes the temporaries of runs that died. False
// (with the reason) when a journal cannot be resolved.
bool RecoverOutputs(const std::vector<std::string>& targetPaths, CommitError& error);

// A temporary of this run beside an output, locked while the run lives.
struct OutputTemporary {
  std::string Path;
  bool IsDirectory = false;
  int LockFd = -1;
};

// Creates an empty temporary file beside targetPath with the given mode;
// fd is open for writing. False with errno's value in errorNumber.
bool CreateTemporaryFile(const std::string& targetPath, mode_t mode, OutputTemporary& temporary,
                         int& fd, int& errorNumber);
// Creates an empty temporary directory beside targetPath (mode 0777 less
// the umask), to be filled and then committed with IsDirectory set.
bool CreateTemporaryDirectory(const std::string& targetPath, OutputTemporary& temporary,
                              int& errorNumber);
// Removes the temporary (a directory with all it holds) and drops its lock.
void RemoveTemporary(OutputTemporary& temporary);
// After a successful commit: the name no longer holds this run's temporary;
// drops the lock and forgets the name.
void ReleaseTemporary(OutputTemporary& temporary);

// The name is one of the temporaries above (or "<temporary>~"), and the
// process id it carries.
bool IsTemporaryName(const std::string& name, pid_t& pid);
