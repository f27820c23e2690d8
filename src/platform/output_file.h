#pragma once
// A listing written so that it is never seen half-made: the lines go to a
// new temporary file beside the listing, which replaces the old listing
// only once it is complete, together with the run's other outputs (see
// output_commit.h). Until then the old one stays in place.

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/output_commit.h"

struct OutputFile {
  std::string Name;        // as configured, for messages
  std::string TargetPath;  // host path that the listing replaces or creates
  std::string Where;       // for messages: the host path, or why there is none
  OutputTemporary Temporary;
  int Fd = -1;
  std::string Buffer;
  bool Failed = false;
  int ErrorNumber = 0;
  std::string FailedStep;  // what was being done when it failed
  // A UTF-8 copy: its lines are translated from CP437 (as iconv does) and
  // end in LF alone.
  bool Utf8Lines = false;
  // Another file that gets every line written to this one (its UTF-8 copy).
  OutputFile* Mirror = nullptr;
};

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
// Appends line + CR LF (translated + LF for a UTF-8 copy), and the same
// line to the mirror. After a failure, writes do nothing.
void WriteOutputLine(OutputFile& file, std::string_view line);
// Appends bytes as they are (pages and documents made in UTF-8 already).
void WriteOutputText(OutputFile& file, std::string_view text);
// Starts a file of that name in a host directory of the program's own (a
// site being built, committed as a whole): created anew under its name,
// with no temporary of its own. False on failure, with the reason kept.
bool CreateFileInDirectory(const std::string& directory, std::string_view name,
                           OutputFile& file);
// Flushes, syncs and closes the temporary file, which then stands complete
// beside the old listing; on failure it is removed. False on failure.
bool FinishOutputFile(OutputFile& file);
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
