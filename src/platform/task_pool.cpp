#include "platform/task_pool.h"

#include <sched.h>
#include <signal.h>

#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "platform/termination.h"

namespace {

void Work(TaskPool& pool) {
  std::unique_lock<std::mutex> lock(pool.Mutex);
  for (;;) {
    pool.Work.wait(lock, [&] { return pool.Stopping || !pool.Queue.empty(); });
    if (pool.Stopping) return;
    Task task = std::move(pool.Queue.front());
    pool.Queue.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      task();
    } catch (const std::bad_alloc&) {
      // Whatever the task: the reader stops at its next event and the run
      // fails as memory running out, through its one path.
      NoteOutOfMemory();
      failure = std::current_exception();
    } catch (...) {
      failure = std::current_exception();
    }
    task = nullptr;  // what it holds goes outside the lock
    lock.lock();
    if (failure && !pool.Failure) pool.Failure = failure;
  }
}

void Submit(TaskPool& pool, Task task, bool first) {
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    if (pool.Stopping) return;
    if (first) {
      pool.Queue.push_front(std::move(task));
    } else {
      pool.Queue.push_back(std::move(task));
    }
  }
  pool.Work.notify_one();
}

}  // namespace

TaskPool::~TaskPool() { StopTaskPool(*this); }

size_t AddWorkers(TaskPool& pool, size_t count) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  size_t added = 0;
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    try {
      for (; added < count && !pool.Stopping; ++added)
        pool.Workers.emplace_back(Work, std::ref(pool));
    } catch (const std::exception&) {
      // Fewer workers (no thread, no memory): the callers make do with what they get.
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return added;
}

void SubmitTask(TaskPool& pool, Task task) { Submit(pool, std::move(task), false); }

void SubmitTaskFirst(TaskPool& pool, Task task) { Submit(pool, std::move(task), true); }

void StopTaskPool(TaskPool& pool) {
  std::vector<std::thread> workers;
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    pool.Stopping = true;
    workers.swap(pool.Workers);
    dropped.swap(pool.Queue);
  }
  pool.Work.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void RunEach(TaskPool* pool, size_t count, const std::function<void(size_t)>& each) {
  // Whoever comes first makes the next call. The state is shared, so that
  // a task that starts after the caller has returned finds it still there
  // (and nothing left to do).
  struct Shared {
    std::atomic<size_t> Next{0};
    size_t Count = 0;
    std::function<void(size_t)> Each;
    std::mutex Mutex;
    std::condition_variable Done;
    size_t Finished = 0;
    std::exception_ptr Thrown;  // the first a call threw
  };
  auto shared = std::make_shared<Shared>();
  shared->Count = count;
  shared->Each = each;
  auto work = [](Shared& state) {
    for (size_t i; (i = state.Next.fetch_add(1)) < state.Count;) {
      std::exception_ptr thrown;
      try {
        state.Each(i);
      } catch (...) {
        thrown = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(state.Mutex);
      if (thrown && !state.Thrown) state.Thrown = thrown;
      if (++state.Finished == state.Count) state.Done.notify_all();
    }
  };
  if (pool)
    for (size_t i = 1; i < count; ++i) SubmitTaskFirst(*pool, [shared, work] { work(*shared); });
  work(*shared);
  std::unique_lock<std::mutex> lock(shared->Mutex);
  shared->Done.wait(lock, [&] { return shared->Finished == shared->Count; });
  if (shared->Thrown) std::rethrow_exception(shared->Thrown);
}

std::exception_ptr TaskFailure(TaskPool& pool) {
  std::lock_guard<std::mutex> lock(pool.Mutex);
  return pool.Failure;
}

size_t CoreCount() {
  // The cores the run may use (taskset, a container's cpuset), not all
  // the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<size_t>(CPU_COUNT(&allowed));
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}
