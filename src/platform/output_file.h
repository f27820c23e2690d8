#pragma once
// A listing written so that it is never seen half-made: the lines go to a
// new temporary file in the listing's directory, which replaces the old
// listing only once it is complete. Until then the old one stays in place.

#include <string>
#include <string_view>

#include "platform/file_system.h"

struct OutputFile {
  std::string name;        // as configured, for messages
  std::string targetPath;  // host path that the listing replaces or creates
  std::string tempPath;
  int fd = -1;
  std::string buffer;
  bool failed = false;
  int errorNumber = 0;
  std::string failedStep;  // what was being done when it failed
};

// Starts a listing under dosName: its directories are found without regard
// to case, and an existing file whose name differs only in case is the one
// that will be replaced (keeping its name and permissions). False on failure.
bool CreateOutputFile(FileSystem& fs, std::string_view dosName, OutputFile& file);
// Appends line + CR LF. After a failure, writes do nothing.
void WriteOutputLine(OutputFile& file, std::string_view line);
// Flushes, syncs and closes the temporary file, which then stands complete
// beside the old listing; on failure it is removed. False on failure.
bool FinishOutputFile(OutputFile& file);
// Finishes the file if that is not done yet and renames it over the target.
bool CommitOutputFile(OutputFile& file);
// Removes the temporary file; the old listing stays as it was.
void AbandonOutputFile(OutputFile& file);
// "cannot write ALLFILES.TXT: No space left on device" and the like.
std::string DescribeOutputFailure(const OutputFile& file);
