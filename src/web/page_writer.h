#pragma once
// The site's finished pages, each made into its file by a task of the
// run's pool, so that the site's thread goes on with the next page while
// the file system creates and fills this one. A site of thousands of
// small pages otherwise spends half its time in creating files, one after
// another. What is handed over stays bounded: past kPagesInFlight bytes
// the site's thread writes waiting pages itself, and without a pool every
// page is written in place. Which page is made first changes no byte.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/error.h"
#include "platform/task_pool.h"

constexpr size_t kPagesInFlight = 8 * 1024 * 1024;
// Tasks at a time: each takes waiting pages until none is left, so that a
// site of small pages does not wake a worker for every one.
constexpr size_t kPageTasks = 4;

struct PendingPage {
  std::string Path;  // host path of the new file
  std::string Bytes;
  uint64_t Number = 0;  // pages are counted as they are handed over
};

// Shared with the tasks, which may run after the site is gone.
struct PageQueue {
  std::mutex Mutex;
  std::condition_variable Written;  // a task is done with its page
  std::deque<PendingPage> Pages;    // handed over, not taken yet
  size_t Bytes = 0;                 // of the pages not written yet
  size_t Writing = 0;               // pages a task is writing now
  size_t Tasks = 0;                 // tasks queued or running
  bool Closed = false;              // abandoned: nothing more is made
  uint64_t Handed = 0;              // pages handed over so far
  // The failure of the first page, in the order they were handed over,
  // that could not be made: the same whichever task met it first.
  Error Failure;
  uint64_t FailedPage = UINT64_MAX;
};

struct PageWriter {
  TaskPool* Tasks = nullptr;  // null: each page is written in place
  std::shared_ptr<PageQueue> Queue = std::make_shared<PageQueue>();
};

// The page as a new file at `path` (created, never replaced): now, or by a
// task. Its failure shows in PageFailure, at the latest after SettlePages.
void WritePage(PageWriter& writer, std::string path, std::string bytes);
// Waits until every page handed over is written (taking waiting ones
// itself); the first failure. A failure met in place after a page was
// handed over is that page's to be told after this.
Error SettlePages(PageWriter& writer);
// A failure so far; not yet the first one's until SettlePages.
Error PageFailure(PageWriter& writer);
// The pages not written yet are dropped; returns once no task writes one.
void AbandonPages(PageWriter& writer);
