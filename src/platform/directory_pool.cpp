#include "platform/directory_pool.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace {

// Takes chunks of the job's stats until none is left; under no lock. The
// number of chunks taken.
size_t RunChunks(DirectoryPool& pool, DirectoryJob& job, int fd) {
  CachedDirectory& directory = job.Node.front();
  size_t total = directory.Entries.size();
  size_t taken = 0;
  for (;;) {
    size_t chunk = job.NextChunk.fetch_add(1);
    if (chunk >= job.Chunks) break;
    ++taken;
    if (job.Failed || pool.Stopping) continue;  // the job is dropped: skip its stats
    size_t begin = chunk * kStatChunk;
    if (!StatEntries(directory, begin, std::min(total, begin + kStatChunk), fd)) job.Failed = true;
  }
  return taken;
}

// Under the lock: chunks done; the last of a job makes it ready.
void FinishChunks(DirectoryPool& pool, const std::shared_ptr<DirectoryJob>& job, size_t done) {
  job->ChunksDone += done;
  if (job->ChunksDone < job->Chunks) return;
  CachedDirectory& directory = job->Node.front();
  if (directory.Fd >= 0) close(directory.Fd);
  directory.Fd = -1;
  if (job->Failed) {
    pool.HeldEntries -= directory.Entries.size();
    job->Node.clear();
  }
  job->Ready = true;
  auto& chunked = pool.Chunked;
  chunked.erase(std::remove(chunked.begin(), chunked.end(), job), chunked.end());
  pool.Finished.notify_all();
}

// Under the lock, which it gives up while the directory is read.
void ReadJob(DirectoryPool& pool, const std::shared_ptr<DirectoryJob>& job,
             std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  bool ok = false;
  try {
    ok = ReadDirectoryApart(job->HostPath, job->Node.emplace_back());
  } catch (const std::bad_alloc&) {
    // Memory running out is for the writer to meet, in its order.
  }
  lock.lock();
  if (ok) ok = job->Node.size() == 1;
  size_t entries = ok ? job->Node.front().Entries.size() : 0;
  // Beyond the limit only the one directory held may be large.
  if (ok && pool.HeldEntries > 0 && pool.HeldEntries + entries > kPreparedEntryLimit) ok = false;
  if (!ok) {
    job->Node.clear();  // closes the descriptor
    job->Ready = true;
    pool.Finished.notify_all();
    return;
  }
  pool.HeldEntries += entries;
  job->Chunks = std::max<size_t>(1, (entries + kStatChunk - 1) / kStatChunk);
  if (job->Chunks > 1) {
    pool.Chunked.push_back(job);
    pool.Work.notify_all();
  }
  lock.unlock();
  size_t done = RunChunks(pool, *job, job->Node.front().Fd);
  lock.lock();
  FinishChunks(pool, job, done);
}

void Work(DirectoryPool& pool) {
  std::unique_lock<std::mutex> lock(pool.Mutex);
  for (;;) {
    pool.Work.wait(lock, [&] {
      return pool.Stopping || !pool.Chunked.empty() || !pool.Queue.empty();
    });
    if (pool.Stopping) return;
    if (!pool.Chunked.empty()) {  // help the earliest large directory first
      std::shared_ptr<DirectoryJob> job = pool.Chunked.front();
      if (job->NextChunk.load() >= job->Chunks) {
        pool.Chunked.erase(pool.Chunked.begin());  // all taken; its owners finish it
        continue;
      }
      lock.unlock();
      size_t done = RunChunks(pool, *job, -1);
      lock.lock();
      FinishChunks(pool, job, done);
      continue;
    }
    std::shared_ptr<DirectoryJob> job = pool.Queue.front();
    pool.Queue.pop_front();
    ReadJob(pool, job, lock);
  }
}

}  // namespace

DirectoryPool::~DirectoryPool() {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Stopping = true;
  }
  Work.notify_all();
  for (std::thread& worker : Workers) worker.join();
}

void StartDirectoryPool(DirectoryPool& pool, size_t workers) {
  // The workers take no signal: the run's handlers act on the writer's
  // thread, which holds them back around a commit.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    for (size_t i = 0; i < workers; ++i) pool.Workers.emplace_back(Work, std::ref(pool));
  } catch (const std::system_error&) {
    // Fewer workers, or none: what is not read ahead, the writer reads.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

size_t PendingDirectories(DirectoryPool& pool) {
  std::lock_guard<std::mutex> lock(pool.Mutex);
  return pool.Submitted.size();
}

bool IsSubmitted(DirectoryPool& pool, const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(pool.Mutex);
  return pool.Submitted.count(hostPath) != 0;
}

void SubmitDirectory(DirectoryPool& pool, const std::string& hostPath) {
  auto job = std::make_shared<DirectoryJob>();
  job->HostPath = hostPath;
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    if (!pool.Submitted.emplace(hostPath, job).second) return;
    pool.Queue.push_back(job);
  }
  pool.Work.notify_one();
}

bool TakeDirectory(DirectoryPool& pool, const std::string& hostPath,
                   std::list<CachedDirectory>& node) {
  node.clear();
  std::unique_lock<std::mutex> lock(pool.Mutex);
  auto found = pool.Submitted.find(hostPath);
  if (found == pool.Submitted.end()) return false;
  std::shared_ptr<DirectoryJob> job = found->second;
  pool.Submitted.erase(found);
  auto queued = std::find(pool.Queue.begin(), pool.Queue.end(), job);
  if (queued != pool.Queue.end()) {
    // Not started yet: read here, the idle workers taking chunks of its stats.
    pool.Queue.erase(queued);
    ReadJob(pool, job, lock);
  }
  while (!job->Ready) {
    if (job->Chunks > 1 && job->NextChunk.load() < job->Chunks) {
      lock.unlock();
      size_t done = RunChunks(pool, *job, -1);
      lock.lock();
      FinishChunks(pool, job, done);
      continue;
    }
    pool.Finished.wait(lock);
  }
  if (job->Node.empty()) return false;
  pool.HeldEntries -= job->Node.front().Entries.size();
  node.splice(node.begin(), job->Node);
  return true;
}
