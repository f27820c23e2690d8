#pragma once
// Reads the download directories of the next areas ahead of the writer,
// on the run's task pool, with all their entries stat'ed. The writer takes each
// area's directory when it gets there, into the cache, before the area's
// record is checked and its listing read; the listings and every warning
// and error come out exactly as without it.
//
// Only the raw records are read ahead, and directories are found through
// those already cached: no presence check runs and nothing is read or
// noted by the cache out of turn.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/directory_pool.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "platform/task_pool.h"

// Threads of the run for reading, the writer's included: TFILE_THREADS,
// else the number of cores, at most 8. 1: no read-ahead, and the forms
// run in place.
size_t RunThreads();

struct AreaReadAhead {
  DirectoryPool Pool;
  size_t LookedAt = 0;  // areas looked at so far, by their place in the walk
  std::deque<std::string> Directories;  // submitted for the areas from `first` on
  std::deque<std::shared_ptr<PreparedFile>> Listings;  // of the same areas, or null
  size_t First = 0;
};

// Adds its workers (threads - 1 of them) to the task pool; false when the
// system gives none (the writer then reads every directory itself).
bool StartAreaReadAhead(AreaReadAhead& readAhead, TaskPool& tasks, size_t threads);

// Before the area at place `index` of the walk (whose area numbers are
// `numbers`, in order): it and the next ones have their directories
// submitted.
void LookAhead(AreaReadAhead& readAhead, FileSystem& fs, const RecordFile& records,
               const std::vector<int16_t>& numbers, size_t index);

// The directory prepared for the area at `index`, taken into the cache,
// and its listing file, into fs.ReadAheadFiles.
void AdoptAreaDirectory(AreaReadAhead& readAhead, FileSystem& fs, size_t index);
