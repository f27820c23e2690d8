/*
 * Repeats write and pread until everything is moved or the file ends, calling again after an
 * interrupting signal; other errors return at once.
 */
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

int WriteAll(int fd, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write of 4 out of 10 bytes leaves 6 for the next round.
    next += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

int CopyAll(int from, int to) {
  std::vector<char> buffer(1 << 16);
  // pread leaves the file position of `from` alone, while `to` is written at its current one.
  for (off_t offset = 0;;) {
    ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (int error = WriteAll(to, buffer.data(), static_cast<size_t>(got)); error != 0)
      return error;
    offset += got;
  }
}

ssize_t ReadAllAt(int fd, void* into, size_t size, off_t offset) {
  char* next = static_cast<char*>(into);
  size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, next + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // The file ended early: the caller gets the shorter count, not an error.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}
