#include "web/page_writer.h"

#include <cerrno>
#include <new>
#include <utility>

#include "platform/fd.h"
#include "platform/file_mode.h"
#include "platform/termination.h"
#include "platform/write_all.h"

namespace {

Error MakePage(const PendingPage& page) {
  Fd file = OpenPath(page.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, NewFileMode());
  if (!file.IsOpen()) return Error{errno, page.Path, Step::Create};
  int error = WriteAll(file.Get(), page.Bytes.data(), page.Bytes.size());
  // A failed close can be the first word of a failed write (NFS, quotas).
  int closed = file.Close();
  if (error == 0) error = closed;
  return error == 0 ? Error{} : Error{error, page.Path, Step::Write};
}

// Takes the next waiting page and makes it; false when none waits (or the
// site was abandoned).
bool WriteNext(PageQueue& queue) {
  std::unique_lock<std::mutex> lock(queue.Mutex);
  if (queue.Closed || queue.Pages.empty()) return false;
  PendingPage page = std::move(queue.Pages.front());
  queue.Pages.pop_front();
  queue.Writing += 1;
  // A page after one that failed is not needed.
  bool needed = page.Number < queue.FailedPage;
  lock.unlock();
  Error error;
  try {
    if (needed) error = MakePage(page);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory();
    error = Error{ENOMEM, page.Path, Step::Write};
  }
  size_t size = page.Bytes.size();
  uint64_t number = page.Number;
  page = PendingPage{};  // its room goes outside the lock
  lock.lock();
  if (Failed(error) && number < queue.FailedPage) {
    queue.Failure = error;
    queue.FailedPage = number;
  }
  queue.Bytes -= size;
  queue.Writing -= 1;
  lock.unlock();
  queue.Written.notify_all();
  return true;
}

void WriteWaiting(PageQueue& queue) {
  for (;;) {
    while (WriteNext(queue)) {
    }
    std::lock_guard<std::mutex> lock(queue.Mutex);
    // A page handed over after the last look is this task's still.
    if (queue.Closed || queue.Pages.empty()) {
      queue.Tasks -= 1;
      return;
    }
  }
}

}  // namespace

void WritePage(PageWriter& writer, std::string path, std::string bytes) {
  PageQueue& queue = *writer.Queue;
  if (!writer.Tasks) {
    if (!Failed(queue.Failure)) queue.Failure = MakePage({std::move(path), std::move(bytes)});
    return;
  }
  bool submit = false;
  {
    std::lock_guard<std::mutex> lock(queue.Mutex);
    if (queue.Closed) return;
    queue.Bytes += bytes.size();
    queue.Pages.push_back({std::move(path), std::move(bytes), queue.Handed++});
    // One more task while the waiting pages outnumber the tasks.
    submit = queue.Tasks < kPageTasks && queue.Pages.size() > queue.Tasks;
    if (submit) queue.Tasks += 1;
  }
  if (submit) {
    std::shared_ptr<PageQueue> shared = writer.Queue;
    SubmitTask(*writer.Tasks, [shared] { WriteWaiting(*shared); });
  }
  // Too much on its way: the pool is busy, so this thread helps.
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(queue.Mutex);
      if (queue.Bytes <= kPagesInFlight) return;
    }
    if (!WriteNext(queue)) break;
  }
  std::unique_lock<std::mutex> lock(queue.Mutex);
  queue.Written.wait(lock, [&] { return queue.Bytes <= kPagesInFlight; });
}

Error SettlePages(PageWriter& writer) {
  PageQueue& queue = *writer.Queue;
  while (WriteNext(queue)) {
  }
  std::unique_lock<std::mutex> lock(queue.Mutex);
  queue.Written.wait(lock, [&] { return queue.Writing == 0; });
  return queue.Failure;
}

Error PageFailure(PageWriter& writer) {
  std::lock_guard<std::mutex> lock(writer.Queue->Mutex);
  return writer.Queue->Failure;
}

void AbandonPages(PageWriter& writer) {
  PageQueue& queue = *writer.Queue;
  std::unique_lock<std::mutex> lock(queue.Mutex);
  queue.Closed = true;
  for (const PendingPage& page : queue.Pages) queue.Bytes -= page.Bytes.size();
  queue.Pages.clear();
  queue.Written.wait(lock, [&] { return queue.Writing == 0; });
}
