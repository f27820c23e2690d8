#pragma once
// Host directories read ahead of the writer on the run's task pool, with
// all their entries stat'ed, so that the look-ups of the areas to come are
// answered from memory. Reading a directory is one task; it queues the
// stats of its entries as tasks of a chunk each, and a countdown per
// directory marks it ready when the last chunk is done.
//
// The tasks build directories of their own and never touch the cache: the
// writer takes each prepared directory when it gets to it and adopts it
// (AdoptDirectory). A directory whose reading met any failure is dropped,
// so that the cache reads it itself and reports what it meets in order.
// Bounded: no more entries held than a limit (beyond one directory, which
// may be of any size).
//
// On a slow host the next areas' listing files are read whole into memory
// too (bounded in bytes), so that the writer does not wait for each open
// and read.
//
// The number of stats in flight follows the disk: while stats are slow
// (a network share, a spinning disk) workers are added, up to a limit,
// unless the number of threads was set.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/fd.h"
#include "platform/file_system.h"
#include "platform/task_pool.h"

// Sleeps of the calling thread so far: a thread that waits for a disk or
// a share sleeps, one that waits for a core on a busy machine is only
// preempted.
long ThreadSleeps();

// A request timed to tell whether the host is slow. It is only when the
// request took long and its thread slept in it: where the run has fewer
// cores than busy threads every request takes long, and more of them in
// flight would only crowd the cores further.
struct HostRequest {
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
  long Sleeps = ThreadSleeps();
};
bool WaitedForHost(const HostRequest& request, std::chrono::steady_clock::duration limit);

// Entries that prepared directories may hold before they are taken.
constexpr size_t kPreparedEntryLimit = 100000;
// Entries stat'ed by one task, at most and at least (a directory is parted
// among the workers).
constexpr size_t kStatChunk = 256;
constexpr size_t kLeastStatChunk = 16;
// Workers for the stats at most, when they are added for a slow disk.
constexpr size_t kMostStatWorkers = 63;

// Bytes of listing files read ahead and not taken, at most; a larger file
// is left for the writer.
constexpr size_t kPreparedFileBytes = size_t{2} << 20;

// A listing file read whole ahead of the writer.
struct PreparedFile {
  std::string HostPath;     // known once its directory is read
  std::vector<char> Bytes;  // the whole file, when Ok
  struct stat Info {};      // its fstat
  bool Ok = false;
  bool Ready = false;  // under the pool's mutex
};

struct PreparedDirectory {
  std::string HostPath;
  std::list<CachedDirectory> Node;  // the directory, once read; empty when dropped
  Fd Directory;                     // for the stats; closed with the last chunk
  Countdown Chunks;                 // of its stats still to do
  size_t ChunkSize = kStatChunk;
  std::atomic<bool> Failed{false};
  bool Ready = false;  // under the pool's mutex
  // A listing file in this directory, read whole once the names are read.
  std::shared_ptr<PreparedFile> Listing;
  std::string ListingName;  // its last DOS component
};

struct DirectoryPool {
  TaskPool* Tasks = nullptr;
  std::mutex Mutex;
  std::mutex GrowMutex;  // workers being added
  std::condition_variable Changed;  // a directory ready, a task done
  std::unordered_map<std::string, std::shared_ptr<PreparedDirectory>> Submitted;  // not taken
  size_t HeldEntries = 0;  // of directories read and not taken
  size_t HeldBytes = 0;    // of files read and not taken
  std::atomic<size_t> Queued{0};  // tasks of this pool not yet over (run or dropped)
  std::atomic<bool> Stopping{false};
  std::atomic<size_t> Workers{0};  // of the task pool, for the stats
  size_t FirstWorkers = 0;
  // The host answers slowly (a share): the listing files are worth reading
  // ahead too. On a fast disk the writer opens them sooner than it could
  // be handed them.
  std::atomic<bool> Slow{false};
  std::atomic<unsigned> SlowSeen{0};  // slow requests so far
  size_t MostWorkers = 0;          // Workers may grow up to this while stats are slow

  DirectoryPool() = default;
  DirectoryPool(const DirectoryPool&) = delete;
  DirectoryPool& operator=(const DirectoryPool&) = delete;
  ~DirectoryPool();  // drops what is not done and waits for its tasks under way
};

// The directories are read on `tasks`, which has `workers` for them; up to
// `mostWorkers` are added while stats are slow.
void StartDirectoryPool(DirectoryPool& pool, TaskPool& tasks, size_t workers,
                        size_t mostWorkers);
// Has this path been submitted and not taken yet?
bool IsSubmitted(DirectoryPool& pool, const std::string& hostPath);
// Queues a directory to be read and stat'ed; with a listing, the file of
// that DOS name in it is read whole as well.
void SubmitDirectory(DirectoryPool& pool, const std::string& hostPath,
                     std::shared_ptr<PreparedFile> listing = {}, std::string listingName = {});
// Queues a file to be read whole.
std::shared_ptr<PreparedFile> SubmitFile(DirectoryPool& pool, const std::string& hostPath);
// Waits for the file; true with its host path, bytes and fstat when it was
// read whole. They then belong to the caller.
bool TakeFile(DirectoryPool& pool, PreparedFile& file, std::string& hostPath,
              ReadAheadFile& taken);
// The directory submitted under that path, waited for. False, with node
// empty, when none was submitted or its reading met a failure.
bool TakeDirectory(DirectoryPool& pool, const std::string& hostPath,
                   std::list<CachedDirectory>& node);
