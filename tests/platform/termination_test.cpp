// The signal thread only sets flags, and a stopped run dies by its signal.

#include "platform/termination.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/resize_flag.h"
#include "platform/stop_flag.h"

namespace {

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Waits up to two seconds for what the signal thread sets.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Termination, SignalsSetTheFlagsAndTheRunDiesByTheSignal) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(SignalName(signalNumber));
    int status = InChild([&] {
      StartSignalThread();
      kill(getpid(), SIGWINCH);
      if (!Eventually([] { return TakeResize(); })) _exit(10);
      if (TakeResize()) _exit(11);  // taken once
      if (StopRequested() != 0) _exit(12);  // a resize is no stop
      kill(getpid(), signalNumber);
      if (!Eventually([&] { return StopRequested() == signalNumber; })) _exit(13);
      kill(getpid(), SIGTERM);  // a later signal does not replace the first
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (StopRequested() != signalNumber || !RunMustStop()) _exit(14);
      EndBySignal(signalNumber);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
  }
}

// nohup: an ignored signal stays ignored, and the run goes on.
TEST(Termination, AnIgnoredSignalStaysIgnored) {
  int status = InChild([] {
    signal(SIGHUP, SIG_IGN);
    StartSignalThread();
    kill(getpid(), SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    _exit(StopRequested() == 0 ? 0 : 20);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Termination, OutOfMemoryOnAnyThreadStopsTheRun) {
  int status = InChild([] {
    if (RunMustStop() || OutOfMemoryNoted()) _exit(30);
    std::thread([] { NoteOutOfMemory(); }).join();
    _exit(OutOfMemoryNoted() && RunMustStop() && StopRequested() == 0 ? 0 : 31);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
