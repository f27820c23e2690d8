#include "platform/directory_pool.h"

#include <unistd.h>

#include <algorithm>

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
  CachedDirectory& directory = job->node.emplace_back();
  bool ok = ReadDirectoryApart(job->hostPath, directory);
  lock.lock();
  size_t entries = directory.entries.size();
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
  size_t done = RunChunks(pool, *job, directory.fd);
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
  for (size_t i = 0; i < workers; ++i) pool.workers.emplace_back(Work, std::ref(pool));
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
