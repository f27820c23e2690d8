#include "platform/file_mode.h"

#include <sys/stat.h>

#include <atomic>

namespace {

// Written once, before any other thread exists; read by any thread after.
std::atomic<int> gMask{-1};

}  // namespace

void ReadFileModeMask() {
  if (gMask.load() >= 0) return;
  mode_t mask = umask(0); umask(mask);  // the one read, before any thread
  gMask.store(static_cast<int>(mask));
}

mode_t NewFileMode() {
  ReadFileModeMask();  // a test or tool that never ran main's first step
  return static_cast<mode_t>(0666 & ~gMask.load());
}

mode_t NewDirectoryMode() {
  ReadFileModeMask();
  return static_cast<mode_t>(0777 & ~gMask.load());
}
