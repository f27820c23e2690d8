#pragma once
// An input that is there but could not be read. Such an input is never
// taken as empty or as ended: the failure is carried up to the run, which
// stops at the first (KeepFirst) and names it. It is the program's one
// error (errno, host path, step) with the DOS name that the messages give
// beside the host path.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

struct ReadFailure : Error {
  std::string DosName;  // as the configuration or a record names it
};

// A failure (or, with errorNumber 0, none yet) of the input dosName.
inline ReadFailure MakeReadFailure(std::string_view dosName, const std::string& hostPath,
                                   int errorNumber, Step step = Step::Open) {
  ReadFailure failure;
  failure.Errno = errorNumber;
  failure.Path = hostPath;
  failure.What = step;
  failure.DosName = std::string(dosName);
  return failure;
}

// "cannot read C:\PB\FILECFG.PRO (/srv/pb/FILECFG.PRO): Input/output error"
std::string DescribeReadFailure(const ReadFailure& failure);

// Fault injection for tests (fault_seams.h: only in the test build), for
// read errors that no path on a test machine produces.
// TFILE_TEST_READ_FAULT=NAME@N makes the N-th read (from 1; "NAME" alone:
// the first) of the input whose host file name is NAME fail with EIO, in
// the text reader and the record file. The number of that read for this
// host path, or 0 when none is to fail.
uint64_t InjectedReadFault(std::string_view hostPath);
