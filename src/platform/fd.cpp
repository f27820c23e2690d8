/*
 * Closes and opens descriptors for Fd, with failures reported through errno values.
 */
#include "platform/fd.h"

#include <unistd.h>

#include <cerrno>

void Fd::Reset(int descriptor) {
  if (Descriptor >= 0) ::close(Descriptor);
  Descriptor = descriptor;
}

int Fd::Close() {
  if (Descriptor < 0) return 0;
  // Linux releases the descriptor even when close fails: never retried.
  int result = ::close(std::exchange(Descriptor, -1)) == 0 ? 0 : errno;
  // After EINTR the descriptor is already released, so it counts as closed.
  return result == EINTR ? 0 : result;
}

Fd OpenAt(const Fd& directory, const char* name, int flags, mode_t mode) {
  // An absolute name ignores this directory altogether.
  int at = directory.IsOpen() ? directory.Get() : AT_FDCWD;
  int descriptor;
  do descriptor = ::openat(at, name, flags | O_CLOEXEC, mode);
  while (descriptor < 0 && errno == EINTR);
  return Fd(descriptor);
}

// The empty Fd selects AT_FDCWD in OpenAt.
Fd OpenPath(const char* path, int flags, mode_t mode) { return OpenAt(Fd(), path, flags, mode); }
