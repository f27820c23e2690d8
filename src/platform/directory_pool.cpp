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
  CachedDirectory& directory = job.node.front();
  size_t total = directory.entries.size();
  size_t taken = 0;
  for (;;) {
    size_t chunk = job.nextChunk.fetch_add(1);
    if (chunk >= job.chunks) break;
    ++taken;
    if (job.failed || pool.stopping) continue;  // the job is dropped: skip its stats
    size_t begin = chunk * kStatChunk;
    if (!StatEntries(directory, begin, std::min(total, begin + kStatChunk), fd)) job.failed = true;
  }
  return taken;
}

// Under the lock: chunks done; the last of a job makes it ready.
void FinishChunks(DirectoryPool& pool, const std::shared_ptr<DirectoryJob>& job, size_t done) {
  job->chunksDone += done;
  if (job->chunksDone < job->chunks) return;
  CachedDirectory& directory = job->node.front();
  if (directory.fd >= 0) close(directory.fd);
  directory.fd = -1;
  if (job->failed) {
    pool.heldEntries -= directory.entries.size();
    job->node.clear();
  }
  job->ready = true;
  auto& chunked = pool.chunked;
  chunked.erase(std::remove(chunked.begin(), chunked.end(), job), chunked.end());
  pool.finished.notify_all();
}

// Under the lock, which it gives up while the directory is read.
void ReadJob(DirectoryPool& pool, const std::shared_ptr<DirectoryJob>& job,
             std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  bool ok = false;
  try {
    ok = ReadDirectoryApart(job->hostPath, job->node.emplace_back());
  } catch (const std::bad_alloc&) {
    // Memory running out is for the writer to meet, in its order.
  }
  lock.lock();
  if (ok) ok = job->node.size() == 1;
  size_t entries = ok ? job->node.front().entries.size() : 0;
  // Beyond the limit only the one directory held may be large.
  if (ok && pool.heldEntries > 0 && pool.heldEntries + entries > kPreparedEntryLimit) ok = false;
  if (!ok) {
    job->node.clear();  // closes the descriptor
    job->ready = true;
    pool.finished.notify_all();
    return;
  }
  pool.heldEntries += entries;
  job->chunks = std::max<size_t>(1, (entries + kStatChunk - 1) / kStatChunk);
  if (job->chunks > 1) {
    pool.chunked.push_back(job);
    pool.work.notify_all();
  }
  lock.unlock();
  size_t done = RunChunks(pool, *job, job->node.front().fd);
  lock.lock();
  FinishChunks(pool, job, done);
}

void Work(DirectoryPool& pool) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    pool.work.wait(lock, [&] {
      return pool.stopping || !pool.chunked.empty() || !pool.queue.empty();
    });
    if (pool.stopping) return;
    if (!pool.chunked.empty()) {  // help the earliest large directory first
      std::shared_ptr<DirectoryJob> job = pool.chunked.front();
      if (job->nextChunk.load() >= job->chunks) {
        pool.chunked.erase(pool.chunked.begin());  // all taken; its owners finish it
        continue;
      }
      lock.unlock();
      size_t done = RunChunks(pool, *job, -1);
      lock.lock();
      FinishChunks(pool, job, done);
      continue;
    }
    std::shared_ptr<DirectoryJob> job = pool.queue.front();
    pool.queue.pop_front();
    ReadJob(pool, job, lock);
  }
}

}  // namespace

DirectoryPool::~DirectoryPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  work.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void StartDirectoryPool(DirectoryPool& pool, size_t workers) {
  // The workers take no signal: the run's handlers act on the writer's
  // thread, which holds them back around a commit.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    for (size_t i = 0; i < workers; ++i) pool.workers.emplace_back(Work, std::ref(pool));
  } catch (const std::system_error&) {
    // Fewer workers, or none: what is not read ahead, the writer reads.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

size_t PendingDirectories(DirectoryPool& pool) {
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.submitted.size();
}

bool IsSubmitted(DirectoryPool& pool, const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(pool.mutex);
  return pool.submitted.count(hostPath) != 0;
}

void SubmitDirectory(DirectoryPool& pool, const std::string& hostPath) {
  auto job = std::make_shared<DirectoryJob>();
  job->hostPath = hostPath;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.submitted.emplace(hostPath, job).second) return;
    pool.queue.push_back(job);
  }
  pool.work.notify_one();
}

bool TakeDirectory(DirectoryPool& pool, const std::string& hostPath,
                   std::list<CachedDirectory>& node) {
  node.clear();
  std::unique_lock<std::mutex> lock(pool.mutex);
  auto found = pool.submitted.find(hostPath);
  if (found == pool.submitted.end()) return false;
  std::shared_ptr<DirectoryJob> job = found->second;
  pool.submitted.erase(found);
  auto queued = std::find(pool.queue.begin(), pool.queue.end(), job);
  if (queued != pool.queue.end()) {  // not started: the cache reads it as it comes
    pool.queue.erase(queued);
    return false;
  }
  while (!job->ready) {
    if (job->chunks > 1 && job->nextChunk.load() < job->chunks) {
      lock.unlock();
      size_t done = RunChunks(pool, *job, -1);
      lock.lock();
      FinishChunks(pool, job, done);
      continue;
    }
    pool.finished.wait(lock);
  }
  if (job->node.empty()) return false;
  pool.heldEntries -= job->node.front().entries.size();
  node.splice(node.begin(), job->node);
  return true;
}
