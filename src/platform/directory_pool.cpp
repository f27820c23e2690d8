#include "platform/directory_pool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <utility>

#include "platform/dos_path.h"

namespace {

// A stat slower than this on average over a chunk waits for the disk, not
// for a core: more of them in flight then pay.
constexpr auto kSlowStat = std::chrono::microseconds(250);
// An open slower than this waits for a share.
constexpr auto kSlowOpen = std::chrono::microseconds(500);
// Slow requests seen before the host counts as slow: a local disk busy
// with a sync has a few.
constexpr unsigned kSlowBeforeWorkers = 4;
// What listing a directory may take per entry on a fast disk.
constexpr auto kListingPerEntry = std::chrono::microseconds(2);

// Held by each task of the pool, run or dropped: the pool goes only once
// every one is over.
struct TaskTicket {
  DirectoryPool& Pool;
  explicit TaskTicket(DirectoryPool& pool) : Pool(pool) { ++pool.Queued; }
  TaskTicket(const TaskTicket&) = delete;
  TaskTicket& operator=(const TaskTicket&) = delete;
  ~TaskTicket() {
    // Counted off under the lock: the pool's end, which waits for the
    // count, cannot then come before this ticket is done with the pool.
    std::lock_guard<std::mutex> lock(Pool.Mutex);
    if (--Pool.Queued == 0) Pool.Changed.notify_all();
  }
};

// Under the lock: the directory is done, whole or dropped.
void MarkReady(DirectoryPool& pool, PreparedDirectory& directory) {
  if (directory.Failed && !directory.Node.empty()) {
    pool.HeldEntries -= directory.Node.front().Entries.size();
    directory.Node.clear();
  }
  directory.Ready = true;
  pool.Changed.notify_all();
}


// Requests are slow: as many workers again, up to the limit.
void AddStatWorkers(DirectoryPool& pool) {
  if (!pool.Slow && ++pool.SlowSeen < kSlowBeforeWorkers) return;
  pool.Slow = true;
  size_t now = pool.Workers.load();
  if (now >= pool.MostWorkers || pool.Stopping) return;
  std::lock_guard<std::mutex> lock(pool.GrowMutex);
  now = pool.Workers.load();
  if (now >= pool.MostWorkers) return;
  try {
    pool.Workers += AddWorkers(*pool.Tasks, std::min(std::max<size_t>(now, 1), pool.MostWorkers - now));
  } catch (const std::bad_alloc&) {
    // As many as there are: the stats go on.
  }
}

// One chunk of the directory's stats is over; the last makes it ready.
void CountOff(DirectoryPool& pool, PreparedDirectory& prepared) {
  if (!CountDown(prepared.Chunks)) return;
  prepared.Directory.Reset();  // outside the lock: a close can wait for a share
  std::lock_guard<std::mutex> lock(pool.Mutex);
  MarkReady(pool, prepared);
}

void StatChunk(DirectoryPool& pool, const std::shared_ptr<PreparedDirectory>& prepared,
               size_t chunk) {
  if (!prepared->Failed && !pool.Stopping) {
    CachedDirectory& directory = prepared->Node.front();
    size_t begin = chunk * prepared->ChunkSize;
    size_t end = std::min(directory.Entries.size(), begin + prepared->ChunkSize);
    HostRequest request;
    if (!StatEntries(directory, begin, end, prepared->Directory.Get())) prepared->Failed = true;
    if (end > begin && WaitedForHost(request, kSlowStat * (end - begin))) AddStatWorkers(pool);
  }
  CountOff(pool, *prepared);
}


// Reads a regular file whole, as the writer would open it (never a FIFO
// or a device); false on anything else, for the writer to meet.
bool ReadWhole(DirectoryPool& pool, const Fd& directory, const std::string& name,
               PreparedFile& file) {
  HostRequest request;
  Fd opened = OpenAt(directory, name.c_str(), O_RDONLY | O_NONBLOCK);
  if (WaitedForHost(request, kSlowOpen)) AddStatWorkers(pool);
  struct stat& info = file.Info;
  if (!opened.IsOpen() || fstat(opened.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size_t size = static_cast<size_t>(info.st_size);
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    if (pool.HeldBytes + size > kPreparedFileBytes) return false;
    pool.HeldBytes += size;
  }
  // One byte more than its size, so that a file grown since is seen.
  file.Bytes.resize(size + 1);
  size_t got = 0;
  while (got < file.Bytes.size()) {
    ssize_t part = read(opened.Get(), file.Bytes.data() + got, file.Bytes.size() - got);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) break;
    got += static_cast<size_t>(part);
  }
  if (got == size) {
    file.Bytes.resize(size);
    return true;
  }
  std::lock_guard<std::mutex> lock(pool.Mutex);
  pool.HeldBytes -= size;
  return false;
}

// Under no lock: the file is done, read or not.
void FinishFile(DirectoryPool& pool, PreparedFile& file, bool ok) {
  if (!ok) std::vector<char>().swap(file.Bytes);
  std::lock_guard<std::mutex> lock(pool.Mutex);
  file.Ok = ok;
  file.Ready = true;
  pool.Changed.notify_all();
}

// The listing in a directory just read: found among its names as the
// writer's look-up finds it.
void ReadListing(DirectoryPool& pool, PreparedDirectory& prepared) {
  if (!prepared.Listing) return;
  PreparedFile& file = *prepared.Listing;
  bool ok = false;
  try {
    const CachedDirectory& directory = prepared.Node.front();
    if (const DirEntry* entry = LookupEntry(directory, prepared.ListingName)) {
      file.HostPath = JoinHostPath(directory.HostPath, entry->Name);
      ok = ReadWhole(pool, prepared.Directory, entry->Name, file);
    }
  } catch (const std::bad_alloc&) {
  }
  FinishFile(pool, file, ok);
}

void Submit(DirectoryPool& pool, Task task) {
  auto ticket = std::make_shared<TaskTicket>(pool);
  SubmitTask(*pool.Tasks, [ticket, task = std::move(task)] { task(); });
}

void ReadPrepared(DirectoryPool& pool, const std::shared_ptr<PreparedDirectory>& prepared) {
  bool ok = false;
  CachedDirectory* directory = nullptr;
  if (!pool.Stopping) {
    try {
      directory = &prepared->Node.emplace_back();
      HostRequest request;
      ok = ReadDirectoryApart(prepared->HostPath, *directory, prepared->Directory);
      if (ok && WaitedForHost(request, kSlowOpen + kListingPerEntry * directory->Entries.size()))
        AddStatWorkers(pool);
    } catch (const std::bad_alloc&) {
      // Memory running out is for the writer to meet, in its order.
    }
  }
  if (ok) ReadListing(pool, *prepared);
  else if (prepared->Listing) FinishFile(pool, *prepared->Listing, false);
  size_t entries = ok ? directory->Entries.size() : 0;
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    // Beyond the limit only the one directory held may be large.
    if (ok && pool.HeldEntries > 0 && pool.HeldEntries + entries > kPreparedEntryLimit) ok = false;
    if (ok) pool.HeldEntries += entries;
  }
  if (!ok) {
    prepared->Directory.Reset();
    std::lock_guard<std::mutex> lock(pool.Mutex);
    prepared->Node.clear();
    MarkReady(pool, *prepared);
    return;
  }
  // On a slow disk (workers were added) parted so that every worker can
  // take a share of one directory; else in chunks that cost little to hand out.
  size_t workers = pool.Workers.load();
  size_t part = workers > pool.FirstWorkers
                    ? std::clamp<size_t>(entries / workers, kLeastStatChunk, kStatChunk)
                    : kStatChunk;
  size_t chunks = std::max<size_t>(1, (entries + part - 1) / part);
  prepared->ChunkSize = part;
  StartCountdown(prepared->Chunks, chunks);
  size_t queued = 1;  // chunk 0 is this task's own
  try {
    for (; queued < chunks; ++queued)
      Submit(pool, [&pool, prepared, queued] { StatChunk(pool, prepared, queued); });
  } catch (const std::bad_alloc&) {
    prepared->Failed = true;  // dropped: the writer reads it itself
  }
  for (size_t chunk = queued; chunk < chunks; ++chunk) CountOff(pool, *prepared);
  StatChunk(pool, prepared, 0);
}

}  // namespace

long ThreadSleeps() {
  struct rusage usage {};
  return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

bool WaitedForHost(const HostRequest& request, std::chrono::steady_clock::duration limit) {
  return std::chrono::steady_clock::now() - request.Start > limit &&
         ThreadSleeps() != request.Sleeps;
}

DirectoryPool::~DirectoryPool() {
  Stopping = true;
  std::unique_lock<std::mutex> lock(Mutex);
  Changed.wait(lock, [&] { return Queued == 0; });
}

void StartDirectoryPool(DirectoryPool& pool, TaskPool& tasks, size_t workers,
                        size_t mostWorkers) {
  pool.Tasks = &tasks;
  pool.Workers = workers;
  pool.FirstWorkers = workers;
  pool.MostWorkers = std::max(workers, mostWorkers);
}

bool IsSubmitted(DirectoryPool& pool, const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(pool.Mutex);
  return pool.Submitted.count(hostPath) != 0;
}

void SubmitDirectory(DirectoryPool& pool, const std::string& hostPath,
                     std::shared_ptr<PreparedFile> listing, std::string listingName) {
  auto prepared = std::make_shared<PreparedDirectory>();
  prepared->HostPath = hostPath;
  prepared->Listing = std::move(listing);
  prepared->ListingName = std::move(listingName);
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    if (!pool.Submitted.emplace(hostPath, prepared).second) {
      if (prepared->Listing) prepared->Listing->Ready = true;  // not read: the writer reads it
      return;
    }
  }
  Submit(pool, [&pool, prepared] { ReadPrepared(pool, prepared); });
}

std::shared_ptr<PreparedFile> SubmitFile(DirectoryPool& pool, const std::string& hostPath) {
  auto file = std::make_shared<PreparedFile>();
  file->HostPath = hostPath;
  Submit(pool, [&pool, file] {
    bool ok = false;
    if (!pool.Stopping) {
      try {
        ok = ReadWhole(pool, Fd(), file->HostPath, *file);
      } catch (const std::bad_alloc&) {
      }
    }
    FinishFile(pool, *file, ok);
  });
  return file;
}

bool TakeFile(DirectoryPool& pool, PreparedFile& file, std::string& hostPath,
              ReadAheadFile& taken) {
  std::unique_lock<std::mutex> lock(pool.Mutex);
  pool.Changed.wait(lock, [&] { return file.Ready; });
  if (!file.Ok) return false;
  pool.HeldBytes -= file.Bytes.size();
  file.Ok = false;
  hostPath = file.HostPath;
  taken.Bytes = std::move(file.Bytes);
  taken.Info = file.Info;
  return true;
}

bool TakeDirectory(DirectoryPool& pool, const std::string& hostPath,
                   std::list<CachedDirectory>& node) {
  node.clear();
  std::unique_lock<std::mutex> lock(pool.Mutex);
  auto found = pool.Submitted.find(hostPath);
  if (found == pool.Submitted.end()) return false;
  std::shared_ptr<PreparedDirectory> prepared = found->second;
  pool.Submitted.erase(found);
  pool.Changed.wait(lock, [&] { return prepared->Ready; });
  if (prepared->Node.empty()) return false;
  pool.HeldEntries -= prepared->Node.front().Entries.size();
  node.splice(node.begin(), prepared->Node);
  return true;
}
