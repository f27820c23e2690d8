#include "platform/termination.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "platform/resize_flag.h"
#include "platform/stop_flag.h"
#include "platform/write_all.h"

namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The signal thread only waits and sets flags: a small stack, so that it
// starts even under a tight address-space limit.
constexpr size_t kSignalThreadStack = 64 * 1024;

// Process-wide by nature: signals and memory belong to the process. The
// set is written once in main before the signal thread starts.
sigset_t gWaited;
std::atomic<bool> gOutOfMemory{false};
std::atomic<int> gCursorFd{-1};

bool IsIgnored(int signalNumber) {
  struct sigaction old {};
  return sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void* WaitForSignals(void*) {
  for (;;) {
    int signalNumber = 0;
    if (sigwait(&gWaited, &signalNumber) != 0) continue;
    if (signalNumber == SIGWINCH) {
      NoteResize();
    } else {
      RequestStop(signalNumber);
    }
  }
  return nullptr;
}

bool StartWaiting() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kSignalThreadStack);
  pthread_t thread;
  bool started = pthread_create(&thread, &attributes, WaitForSignals, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

void RestoreCursor() {
  int fd = gCursorFd.load();
  if (fd < 0) return;
  static const char kRestore[] = "\x1b[0m\x1b[?25h";
  WriteAll(fd, kRestore, sizeof kRestore - 1);
}

[[noreturn]] void EndOnUncaughtException() {
  if (std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      RestoreCursor();
      static const char kMessage[] =
          "tfile: out of memory; the old outputs are left as they were.\n";
      WriteAll(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      _exit(1);
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

void StartSignalThread() {
  sigemptyset(&gWaited);
  sigaddset(&gWaited, SIGWINCH);
  for (int signalNumber : kTerminationSignals)
    if (!IsIgnored(signalNumber)) sigaddset(&gWaited, signalNumber);
  pthread_sigmask(SIG_BLOCK, &gWaited, nullptr);
  if (StartWaiting()) return;
  // Nobody would take them: a termination signal ends the run at once,
  // and the next run removes what it left.
  sigset_t termination;
  sigemptyset(&termination);
  for (int signalNumber : kTerminationSignals) sigaddset(&termination, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
}

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
  }
  return "a signal";
}

void EndBySignal(int signalNumber) {
  std::fflush(nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  // Raised while still blocked, it waits for this thread alone (the signal
  // thread cannot take it) and acts as soon as it is unblocked.
  raise(signalNumber);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  _exit(128 + signalNumber);  // a signal whose default is not to end
}

void NoteOutOfMemory() { gOutOfMemory.store(true, std::memory_order_release); }

bool OutOfMemoryNoted() { return gOutOfMemory.load(std::memory_order_acquire); }

bool RunMustStop() { return StopRequested() != 0 || OutOfMemoryNoted(); }

void InstallLastResortHandler() { std::set_terminate(EndOnUncaughtException); }

void SetCursorToRestore(int fd) { gCursorFd.store(fd); }
