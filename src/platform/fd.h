#pragma once
// An owned file descriptor: closed when it goes, moved but never copied, so
// that no path of the program can leak one or close one twice. Every
// descriptor the program opens lives in one of these.

#include <fcntl.h>
#include <sys/types.h>

#include <utility>

class Fd {
 public:
  Fd() = default;
  explicit Fd(int descriptor) : Descriptor(descriptor) {}
  Fd(Fd&& other) noexcept : Descriptor(std::exchange(other.Descriptor, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.Descriptor, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int Get() const { return Descriptor; }
  bool IsOpen() const { return Descriptor >= 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(Descriptor, -1); }
  // Closes what is held (its error is lost) and holds `descriptor` instead.
  void Reset(int descriptor = -1);
  // Closes what is held: 0, or the errno of a failed close (which for a
  // written file can be the first word of a failed write).
  int Close();

 private:
  int Descriptor = -1;
};

// openat() into an Fd, with O_CLOEXEC added and EINTR retried; an empty Fd
// with errno set on failure. `directory` empty: relative to the current
// directory.
Fd OpenAt(const Fd& directory, const char* name, int flags, mode_t mode = 0);
Fd OpenPath(const char* path, int flags, mode_t mode = 0);
