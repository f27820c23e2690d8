#include "platform/task_pool.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/termination.h"

namespace {

void WaitFor(const std::atomic<size_t>& count, size_t expected) {
  while (count.load() < expected) std::this_thread::yield();
}

TEST(TaskPool, EveryTaskRunsOnceOnTheWorkers) {
  TaskPool pool;
  ASSERT_EQ(AddWorkers(pool, 4), 4u);
  std::vector<std::atomic<int>> runs(1000);
  std::atomic<size_t> done{0};
  for (size_t i = 0; i < runs.size(); ++i)
    SubmitTask(pool, [&runs, &done, i] {
      ++runs[i];
      ++done;
    });
  WaitFor(done, runs.size());
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
  // Tasks that queue tasks: the queue takes them while the pool runs.
  std::atomic<size_t> inner{0};
  for (int i = 0; i < 10; ++i)
    SubmitTask(pool, [&] {
      for (int j = 0; j < 10; ++j) SubmitTask(pool, [&] { ++inner; });
    });
  WaitFor(inner, 100);
  StopTaskPool(pool);
  EXPECT_EQ(inner.load(), 100u);
}

// Many tasks count one group down on several workers: the completion runs
// once, after every task of the group.
TEST(TaskPool, TheCountdownCompletesOnceAfterTheLastTask) {
  TaskPool pool;
  AddWorkers(pool, 8);
  for (int round = 0; round < 50; ++round) {
    Countdown countdown;
    constexpr size_t kTasks = 64;
    StartCountdown(countdown, kTasks);
    std::atomic<size_t> done{0}, over{0};
    std::atomic<int> completions{0};
    std::atomic<size_t> doneAtCompletion{0};
    for (size_t i = 0; i < kTasks; ++i)
      SubmitTask(pool, [&] {
        ++done;
        if (CountDown(countdown)) {
          doneAtCompletion = done.load();
          ++completions;
        }
        ++over;
      });
    WaitFor(over, kTasks);
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(doneAtCompletion.load(), kTasks);
  }
}

// Stopping drops what has not started, waits for what runs, and takes no
// task afterwards.
TEST(TaskPool, StopDropsTheQueueAndWaitsForTheRunningTask) {
  TaskPool pool;
  AddWorkers(pool, 1);
  std::mutex gate;
  std::unique_lock<std::mutex> held(gate);
  std::atomic<bool> started{false}, finished{false};
  std::atomic<int> later{0};
  SubmitTask(pool, [&] {
    started = true;
    std::lock_guard<std::mutex> wait(gate);
    finished = true;
  });
  while (!started) std::this_thread::yield();
  for (int i = 0; i < 10; ++i) SubmitTask(pool, [&] { ++later; });
  std::thread stopper([&] { StopTaskPool(pool); });
  for (bool stopping = false; !stopping; std::this_thread::yield()) {
    std::lock_guard<std::mutex> lock(pool.Mutex);
    stopping = pool.Stopping;
  }
  held.unlock();
  stopper.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(later.load(), 0);
  SubmitTask(pool, [&] { ++later; });
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(AddWorkers(pool, 1), 0u);
}

// A task that throws leaves the pool working; the first exception is kept.
TEST(TaskPool, AFailedTaskIsKeptAndTheOthersRun) {
  TaskPool pool;
  AddWorkers(pool, 1);  // in order: the last task runs after the others are over
  std::atomic<size_t> runs{0};
  SubmitTask(pool, [] { throw std::runtime_error("first"); });
  SubmitTask(pool, [] { throw std::runtime_error("second"); });
  for (int i = 0; i < 20; ++i) SubmitTask(pool, [&] { ++runs; });
  WaitFor(runs, 20);
  std::exception_ptr failure = TaskFailure(pool);
  ASSERT_TRUE(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "first");
  }
}

// Memory running out in any task stops the run at once, and the run meets
// the same exception once it asks (in a child: the flag is the process's).
TEST(TaskPool, MemoryRunningOutInATaskStopsTheRun) {
  pid_t child = fork();
  if (child == 0) {
    TaskPool pool;
    AddWorkers(pool, 2);
    std::atomic<size_t> runs{0};
    SubmitTask(pool, [] { throw std::bad_alloc(); });
    for (int i = 0; i < 20; ++i) SubmitTask(pool, [&] { ++runs; });
    WaitFor(runs, 20);
    while (!OutOfMemoryNoted()) std::this_thread::yield();
    StopTaskPool(pool);
    try {
      if (std::exception_ptr failure = TaskFailure(pool)) std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      _exit(RunMustStop() ? 0 : 2);
    } catch (...) {
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A long task queued first starts at once, ahead of the short ones.
TEST(TaskPool, ALongTaskQueuedFirstStartsAheadOfTheQueue) {
  TaskPool pool;
  std::vector<int> order;
  std::mutex orderMutex;
  for (int i = 0; i < 3; ++i)
    SubmitTask(pool, [&, i] {
      std::lock_guard<std::mutex> lock(orderMutex);
      order.push_back(i);
    });
  SubmitTaskFirst(pool, [&] {
    std::lock_guard<std::mutex> lock(orderMutex);
    order.push_back(-1);
  });
  std::atomic<size_t> over{0};
  SubmitTask(pool, [&] { ++over; });
  AddWorkers(pool, 1);
  WaitFor(over, 1);
  EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2}));
}

// Every call once, whether workers take some, none start in time (a pool
// without workers) or there is no pool; it returns only after the last,
// and a call that throws is thrown again once the others are over.
TEST(TaskPool, RunEachMakesEveryCallOnceAndWaitsForThem) {
  TaskPool busy, idle;
  ASSERT_EQ(AddWorkers(busy, 4), 4u);
  for (TaskPool* pool : {&busy, &idle, static_cast<TaskPool*>(nullptr)}) {
    std::vector<std::atomic<int>> calls(50);
    RunEach(pool, calls.size(), [&](size_t i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++calls[i];
    });
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].load(), 1) << "call " << i;
  }
  std::atomic<size_t> over{0};
  EXPECT_THROW(RunEach(&busy, 8,
                       [&](size_t i) {
                         if (i == 5) throw std::runtime_error("failed");
                         std::this_thread::sleep_for(std::chrono::milliseconds(5));
                         ++over;
                       }),
               std::runtime_error);
  EXPECT_EQ(over.load(), 7u);
  EXPECT_FALSE(TaskFailure(busy));  // the caller's, not the pool's
}

// The cores the run may use: a thread bound to one core counts one.
TEST(TaskPool, TheCoresCountedAreThoseTheRunMayUse) {
  size_t bound = 0;
  std::thread([&] {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    CPU_ZERO(&allowed);
    CPU_SET(first, &allowed);
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    bound = CoreCount();
  }).join();
  EXPECT_EQ(bound, 1u);
}

}  // namespace
