#pragma once
// A listing written so that it is never seen half-made: the lines go to a
// new temporary file beside the listing, which replaces the old listing
// only once it is complete, together with the run's other outputs (see
// output_commit.h). Until then the old one stays in place.

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/fd.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/output_commit.h"

struct OutputFile {
  std::string Name;        // as configured, for messages
  std::string TargetPath;  // host path that the listing replaces or creates
  std::string Where;       // for messages: the host path, or why there is none
  OutputTemporary Temporary;
  ::Fd Fd;
  std::string Buffer;
  Error Failure;  // the first failure; after it, writes do nothing
  // Another file that gets every line written to this one as a UTF-8 copy:
  // translated from the code page of the line as iconv does (control bytes
  // as they are), or given as written, each ended by LF alone; on the
  // listing's own thread.
  OutputFile* Mirror = nullptr;
  // Of a mirror: the code page of the lines its listing is given now (CP437
  // when none is set). The listing's writer sets it where the page changes.
  const CodePage* MirrorPage = nullptr;
};

inline bool OutputFailed(const OutputFile& file) { return Failed(file.Failure); }

// The host path that a listing named dosName replaces or creates: its
// directories are found without regard to case, an existing file whose
// name differs only in case is the one replaced, and a symlink is followed
// to the file it names (which is replaced, the link kept). False with the
// errno value when that cannot be a listing (no directory, a directory).
bool ResolveOutputPath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                       int& errorNumber);
// Starts a listing under dosName at the path above, keeping the name and
// permissions of a file it replaces. False on failure.
bool CreateOutputFile(FileSystem& fs, std::string_view dosName, OutputFile& file);
// Appends line + CR LF, and its translation to the mirror. After a
// failure, writes do nothing.
void WriteOutputLine(OutputFile& file, std::string_view line);
// The same, the mirror getting `copy` (UTF-8 already) for the line.
void WriteOutputLineWithCopy(OutputFile& file, std::string_view line, std::string_view copy);
// Appends bytes as they are (pages and documents made in UTF-8 already).
void WriteOutputText(OutputFile& file, std::string_view text);
// Starts a file of that name in a host directory of the program's own (a
// site being built, committed as a whole): created anew under its name,
// with no temporary of its own. False on failure, with the reason kept.
bool CreateFileInDirectory(const std::string& directory, std::string_view name,
                           OutputFile& file);
// Flushes and closes the temporary file, which then stands complete beside
// the old listing; on failure it is removed. False on failure. Not synced here: the commit
// syncs each output file system once before its journal.
bool FinishOutputFile(OutputFile& file);
// Finishes the files one after another. False when any of them failed;
// each failed one is removed, the others stay complete.
bool FinishOutputFiles(const std::vector<OutputFile*>& files);
// The file as one output of a commit (finished first).
CommitOutput CommitEntryOf(const OutputFile& file);
// Finishes the file and commits it alone (tests and tools; a run commits
// all its outputs together).
bool CommitOutputFile(OutputFile& file);
// Removes the temporary file; the old listing stays as it was.
void AbandonOutputFile(OutputFile& file);
// "cannot write ALLFILES.TXT (/srv/bbs/ALLFILES.TXT): No space left on
// device" and the like; a permission failure names the directory that must
// be writable.
std::string DescribeOutputFailure(const OutputFile& file);
