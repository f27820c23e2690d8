#include "platform/termination.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>

#include "platform/write_all.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kSlots = 16;
constexpr size_t kPathCapacity = 4096;
// A web site is shallow; deeper leftovers are for the next run.
constexpr int kTreeDepth = 12;

struct Slot {
  // Set once Path is whole; a lock-free atomic, which the handler may read.
  std::atomic<int> Used = 0;
  bool IsDirectory = false;
  char Path[kPathCapacity] = {};
};

// Process-wide by necessity: a signal handler has no other way to learn
// what to clean up. Changed only while the signals are held back (the
// handler runs on the main thread; the others keep them blocked), and by
// one thread at a time.
Slot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);
std::mutex gSlotsChanging;
volatile sig_atomic_t gCursorFd = -1;

void RemoveTreeAt(int parentFd, const char* name, int depth);

// Removes what a directory holds; getdents64, openat and unlinkat are
// plain system calls, safe in a handler.
void EmptyDirectory(int fd, int depth) {
  alignas(8) char buffer[2048];
  for (;;) {
    ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const char* child = entry->d_name;
      if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0) continue;
      RemoveTreeAt(fd, child, depth - 1);
    }
  }
}

void RemoveTreeAt(int parentFd, const char* name, int depth) {
  if (unlinkat(parentFd, name, 0) == 0 || errno == ENOENT) return;
  if (depth <= 0) return;
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // Entries removed while the directory is read may hide others: read it
  // again until it can go.
  for (int pass = 0; pass < 4; ++pass) {
    EmptyDirectory(fd, depth);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) break;
    lseek(fd, 0, SEEK_SET);
  }
  close(fd);
}

void RemoveTemporaries() {
  for (Slot& slot : gSlots) {
    if (!slot.Used) continue;
    if (slot.IsDirectory) {
      RemoveTreeAt(AT_FDCWD, slot.Path, kTreeDepth);
    } else {
      unlink(slot.Path);
    }
    slot.Used = 0;
  }
}

void RestoreCursor() {
  int fd = gCursorFd;
  if (fd >= 0) {
    static const char kRestore[] = "\x1b[0m\x1b[?25h";
    WriteAll(fd, kRestore, sizeof kRestore - 1);
  }
}

void EndRunOnSignal(int signalNumber) {
  int savedErrno = errno;
  RemoveTemporaries();
  RestoreCursor();
  errno = savedErrno;
  // The handler was reset to the default action on entry; die by it. The
  // other three signals were held back while cleaning up and stay so.
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signalNumber);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  raise(signalNumber);
}

[[noreturn]] void EndOnUncaughtException() {
  if (std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      EndRunOutOfMemory();
    } catch (...) {
    }
  }
  std::abort();
}

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kSignals) sigaddset(&set, signalNumber);
  return set;
}

}  // namespace

void InstallTerminationHandlers() {
  for (int signalNumber : kSignals) {
    struct sigaction old {};
    if (sigaction(signalNumber, nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN || old.sa_handler == EndRunOnSignal) continue;
    struct sigaction action {};
    action.sa_handler = EndRunOnSignal;
    action.sa_mask = TerminationSet();
    action.sa_flags = SA_RESETHAND;
    sigaction(signalNumber, &action, nullptr);
  }
}

void InstallOutOfMemoryHandler() { std::set_terminate(EndOnUncaughtException); }

void EndRunOutOfMemory() {
  // A commit holds the termination signals back; its temporaries hold what
  // the journal needs to finish or undo it.
  sigset_t held;
  pthread_sigmask(SIG_BLOCK, nullptr, &held);
  bool committing = sigismember(&held, SIGTERM) == 1;
  if (!committing) RemoveTemporaries();
  RestoreCursor();
  static const char kKept[] = "tfile: out of memory; the old outputs are left as they were.\n";
  static const char kJournal[] =
      "tfile: out of memory while the outputs were replaced; the next run finishes or undoes "
      "the change.\n";
  if (committing) {
    WriteAll(STDERR_FILENO, kJournal, sizeof kJournal - 1);
  } else {
    WriteAll(STDERR_FILENO, kKept, sizeof kKept - 1);
  }
  _exit(1);
}

void SetCursorToRestore(int fd) { gCursorFd = fd; }

bool WatchTemporary(const std::string& path, bool isDirectory) {
  if (path.size() >= kPathCapacity) return false;
  TerminationHeld held;
  std::lock_guard<std::mutex> lock(gSlotsChanging);
  for (Slot& slot : gSlots) {
    if (slot.Used) continue;
    std::memcpy(slot.Path, path.c_str(), path.size() + 1);
    slot.IsDirectory = isDirectory;
    slot.Used = 1;
    return true;
  }
  return false;
}

void ForgetTemporary(const std::string& path) {
  TerminationHeld held;
  std::lock_guard<std::mutex> lock(gSlotsChanging);
  for (Slot& slot : gSlots)
    if (slot.Used && path == slot.Path) slot.Used = 0;
}

// The calling thread's mask: threads started meanwhile inherit it.
TerminationHeld::TerminationHeld() {
  sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, &Previous);
}

TerminationHeld::~TerminationHeld() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
