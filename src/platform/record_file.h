#pragma once
// A file of fixed-size records, opened read-only.

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

struct RecordFile {
  int fd = -1;
  uint64_t size = 0;
  uint32_t recordSize = 0;
};

// The DOS code of the open; on failure the file holds no record.
int OpenRecordFile(FileSystem& fs, std::string_view dosName, uint32_t recordSize,
                   RecordFile& file);
// Whole records only: a trailing partial record does not count.
uint64_t RecordCount(const RecordFile& file);
// Reads record `index` (from 0) into out, recordSize bytes; false on failure.
bool ReadRecord(const RecordFile& file, uint64_t index, void* out);
void CloseRecordFile(RecordFile& file);
