#pragma once
// A file of fixed-size records, opened read-only. One of a board's size
// (FILECFG.PRO holds at most 32,767 records) is read whole when opened, so
// that a record costs the host nothing, however slow its disk.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "platform/file_system.h"
#include "platform/read_failure.h"

struct RecordFile {
  ::Fd Fd;
  uint64_t Size = 0;
  uint32_t RecordSize = 0;
  ReadFailure Failure;  // of the open, the fstat or a read
  uint64_t Reads = 0;
  uint64_t FaultAtRead = 0;  // the injected fault (read_failure.h), or 0
  std::vector<char> Bytes;   // the whole file, when it was read at the open
};

// The DOS code of the open (kDosReadFault also when its size cannot be
// had); on failure the file holds no record.
int OpenRecordFile(FileSystem& fs, std::string_view dosName, uint32_t recordSize,
                   RecordFile& file);
// Whole records only: a trailing partial record does not count.
uint64_t RecordCount(const RecordFile& file);
// Reads record `index` (from 0) into out, recordSize bytes; false when it
// is not there (the file shrank) or, with file.failure set, on a failure.
bool ReadRecord(RecordFile& file, uint64_t index, void* out);
// Reads record `index` as ReadRecord does, but leaves the file as it was:
// no failure noted, no read counted. For reading ahead, which must change
// nothing of what the run meets in order.
bool PeekRecord(const RecordFile& file, uint64_t index, void* out);
void CloseRecordFile(RecordFile& file);
