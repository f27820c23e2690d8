#pragma once
// The run's one pool of worker threads over one queue of tasks. A task is
// a plain function object; the workers take them in order. Every thread of
// the run but the main one is a worker of this pool: the read-ahead's
// directory reads and stats are short tasks, and a form that runs beside
// the reader is one long task on a worker added for it.
//
// A task that throws does not take the pool down: the first exception is
// kept for the owner to ask about (the run throws it again once the reader
// has stopped). Memory running out in a task is noted at once
// (NoteOutOfMemory), so that the reader stops at its next event. Stopping
// drops the tasks not started and waits for the ones under way.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using Task = std::function<void()>;

struct TaskPool {
  std::mutex Mutex;
  std::condition_variable Work;  // a task queued, or stop
  std::deque<Task> Queue;
  bool Stopping = false;
  std::exception_ptr Failure;  // the first a task threw
  std::vector<std::thread> Workers;

  TaskPool() = default;
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  ~TaskPool();  // stops
};

// Adds `count` workers; how many were added (fewer when the system gives
// no more threads). The workers start with every signal blocked: signals
// are the main thread's to take.
size_t AddWorkers(TaskPool& pool, size_t count);
// Queues a task at the end, or, for a long one that must start now (a
// form's thread), at the front.
void SubmitTask(TaskPool& pool, Task task);
void SubmitTaskFirst(TaskPool& pool, Task task);
// Calls each(0) to each(count - 1), some on the pool's workers (none
// without a pool), and returns once every call has returned. A call the
// workers do not start in time is made by the caller. The first exception
// a call threw is thrown again then.
void RunEach(TaskPool* pool, size_t count, const std::function<void(size_t)>& each);
// Drops the tasks not started, waits for those under way, joins the
// workers. The pool takes no task after it.
void StopTaskPool(TaskPool& pool);
// The first exception a task threw, or null.
std::exception_ptr TaskFailure(TaskPool& pool);
// The cores of the machine (at least 1).
size_t CoreCount();

// Counts a group of tasks down: whoever counts the last one off runs the
// group's completion, exactly once.
struct Countdown {
  std::atomic<size_t> Left{0};
};
inline void StartCountdown(Countdown& countdown, size_t count) { countdown.Left.store(count); }
// True for the caller that counted the last one off.
inline bool CountDown(Countdown& countdown) {
  return countdown.Left.fetch_sub(1, std::memory_order_acq_rel) == 1;
}
