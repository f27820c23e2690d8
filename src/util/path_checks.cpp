/*
 * Tells whether a DOS directory or file is there by sorting the result codes of a search or a
 * trial open.
 */
#include "util/path_checks.h"

#include "platform/ascii.h"
#include "util/text.h"

PathCheck CheckDirectory(FileSystem& fs, std::string_view path) {
  std::string withSeparator(path);
  if (withSeparator.empty() || withSeparator.back() != '\\') withSeparator += '\\';
  std::string_view searched(withSeparator.data(), withSeparator.size() - 1);
  FoundEntry found;
  int code = FindFirst(fs, searched, kAttributeDirectory, found);
  PathCheck check;
  check.Present = code != kDosPathNotFound && code != kDosNoMoreFiles;
  check.Path = AsciiUpper(withSeparator);
  return check;
}

PathCheck CheckFile(FileSystem& fs, std::string_view name) {
  // Answered from the directory: the file's reader is the one that opens it.
  int code = FindFile(fs, name);
  PathCheck check;
  check.Present = code != kDosFileNotFound && code != kDosPathNotFound;
  check.Path = AsciiUpper(name);
  return check;
}

bool FileExists(FileSystem& fs, std::string_view name) {
  if (name.empty()) return false;
  OpenedInput input;
  int code = OpenForReading(fs, name, input);
  // Close comes before the look at code, so an opened file is closed even when code is not kDosOk.
  return input.Fd.IsOpen() && input.Fd.Close() == 0 && code == kDosOk;
}
