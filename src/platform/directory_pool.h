#pragma once
// Worker threads that read host directories ahead of the writer and stat
// all their entries, so that the look-ups of the areas to come are answered
// from memory. A large directory's stats are parted into chunks that every
// idle worker (and the writer, while it waits) helps with.
//
// The workers build directories of their own and never touch the cache:
// the writer takes each prepared directory when it gets to it and adopts it
// (AdoptDirectory). A directory whose reading met any failure is dropped,
// so that the cache reads it itself and reports what it meets in order.
// Bounded: a few directories submitted at a time, and no more entries held
// than a limit (beyond one directory, which may be of any size).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/dir_cache.h"

// Entries that prepared directories may hold before they are taken.
constexpr size_t kPreparedEntryLimit = 100000;
// Entries stat'ed by one worker at a time in a large directory.
constexpr size_t kStatChunk = 1024;

struct DirectoryJob {
  std::string HostPath;
  std::list<CachedDirectory> Node;  // the directory, once read
  size_t Chunks = 0;                // of its stats, once read
  std::atomic<size_t> NextChunk{0};
  size_t ChunksDone = 0;            // under the pool's mutex
  std::atomic<bool> Failed{false};
  bool Ready = false;               // under the pool's mutex
};

struct DirectoryPool {
  std::mutex Mutex;
  std::condition_variable Work;      // a job or chunks for the workers; stop
  std::condition_variable Finished;  // chunks done, a job ready
  std::deque<std::shared_ptr<DirectoryJob>> Queue;      // not started
  std::vector<std::shared_ptr<DirectoryJob>> Chunked;   // chunks open to helpers
  std::unordered_map<std::string, std::shared_ptr<DirectoryJob>> Submitted;  // not taken
  size_t HeldEntries = 0;  // of jobs read and not taken
  std::atomic<bool> Stopping{false};
  std::vector<std::thread> Workers;

  DirectoryPool() = default;
  DirectoryPool(const DirectoryPool&) = delete;
  DirectoryPool& operator=(const DirectoryPool&) = delete;
  ~DirectoryPool();  // stops the workers and joins them
};

void StartDirectoryPool(DirectoryPool& pool, size_t workers);

// How many directories are submitted and not taken yet.
size_t PendingDirectories(DirectoryPool& pool);
// Has this path been submitted and not taken yet?
bool IsSubmitted(DirectoryPool& pool, const std::string& hostPath);
// Queues a directory to be read and stat'ed.
void SubmitDirectory(DirectoryPool& pool, const std::string& hostPath);
// The directory submitted under that path, waited for (helping with its
// chunks meanwhile). False, with node empty, when none was submitted or
// its reading met a failure.
bool TakeDirectory(DirectoryPool& pool, const std::string& hostPath,
                   std::list<CachedDirectory>& node);
