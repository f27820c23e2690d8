#include "platform/directory_pool.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace {

// A stat slower than this on average over a chunk waits for the disk, not
// for a core: more of them in flight then pay.
constexpr auto kSlowStat = std::chrono::microseconds(40);

// Held by each task of the pool, run or dropped: the pool goes only once
// every one is over.
struct TaskTicket {
  DirectoryPool& Pool;
  explicit TaskTicket(DirectoryPool& pool) : Pool(pool) {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    ++pool.Queued;
  }
  TaskTicket(const TaskTicket&) = delete;
  TaskTicket& operator=(const TaskTicket&) = delete;
  ~TaskTicket() {
    std::lock_guard<std::mutex> lock(Pool.Mutex);
    --Pool.Queued;
    Pool.Changed.notify_all();
  }
};

// Under the lock: the directory is done, whole or dropped.
void MarkReady(DirectoryPool& pool, PreparedDirectory& directory) {
  directory.Directory.Reset();
  if (directory.Failed && !directory.Node.empty()) {
    pool.HeldEntries -= directory.Node.front().Entries.size();
    directory.Node.clear();
  }
  directory.Ready = true;
  pool.Changed.notify_all();
}

// Stats are slow: as many workers again, up to the limit.
void AddStatWorkers(DirectoryPool& pool) {
  size_t now = pool.Workers.load();
  if (now >= pool.MostWorkers || pool.Stopping) return;
  std::lock_guard<std::mutex> lock(pool.Mutex);
  now = pool.Workers.load();
  if (now >= pool.MostWorkers) return;
  pool.Workers += AddWorkers(*pool.Tasks, std::min(std::max<size_t>(now, 1), pool.MostWorkers - now));
}

// One chunk of the directory's stats is over; the last makes it ready.
void CountOff(DirectoryPool& pool, PreparedDirectory& prepared) {
  if (!CountDown(prepared.Chunks)) return;
  std::lock_guard<std::mutex> lock(pool.Mutex);
  MarkReady(pool, prepared);
}

void StatChunk(DirectoryPool& pool, const std::shared_ptr<PreparedDirectory>& prepared,
               size_t chunk) {
  if (!prepared->Failed && !pool.Stopping) {
    CachedDirectory& directory = prepared->Node.front();
    size_t begin = chunk * kStatChunk;
    size_t end = std::min(directory.Entries.size(), begin + kStatChunk);
    auto start = std::chrono::steady_clock::now();
    if (!StatEntries(directory, begin, end, prepared->Directory.Get())) prepared->Failed = true;
    if (end > begin && std::chrono::steady_clock::now() - start > kSlowStat * (end - begin))
      AddStatWorkers(pool);
  }
  CountOff(pool, *prepared);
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
      ok = ReadDirectoryApart(prepared->HostPath, *directory, prepared->Directory);
    } catch (const std::bad_alloc&) {
      // Memory running out is for the writer to meet, in its order.
    }
  }
  size_t chunks = 0;
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    size_t entries = ok ? directory->Entries.size() : 0;
    // Beyond the limit only the one directory held may be large.
    if (ok && pool.HeldEntries > 0 && pool.HeldEntries + entries > kPreparedEntryLimit) ok = false;
    if (!ok) {
      prepared->Node.clear();
      MarkReady(pool, *prepared);
      return;
    }
    pool.HeldEntries += entries;
    chunks = std::max<size_t>(1, (entries + kStatChunk - 1) / kStatChunk);
    StartCountdown(prepared->Chunks, chunks);
  }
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

DirectoryPool::~DirectoryPool() {
  Stopping = true;
  std::unique_lock<std::mutex> lock(Mutex);
  Changed.wait(lock, [&] { return Queued == 0; });
}

void StartDirectoryPool(DirectoryPool& pool, TaskPool& tasks, size_t workers,
                        size_t mostWorkers) {
  pool.Tasks = &tasks;
  pool.Workers = workers;
  pool.MostWorkers = std::max(workers, mostWorkers);
}

bool IsSubmitted(DirectoryPool& pool, const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(pool.Mutex);
  return pool.Submitted.count(hostPath) != 0;
}

void SubmitDirectory(DirectoryPool& pool, const std::string& hostPath) {
  auto prepared = std::make_shared<PreparedDirectory>();
  prepared->HostPath = hostPath;
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    if (!pool.Submitted.emplace(hostPath, prepared).second) return;
  }
  Submit(pool, [&pool, prepared] { ReadPrepared(pool, prepared); });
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
