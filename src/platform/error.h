#pragma once
// The one error of the program, from the host layer up to the message:
// what failed (errno), where (the host path), and which step was under way.
// DOS result codes stay only where the DOS-facing look-ups answer them.

#include <concepts>
#include <string>
#include <type_traits>

enum class Step {
  Open,      // an input opened for reading
  Read,      // an input read
  Create,    // an output or its temporary created
  Write,     // an output written
  Sync,      // an output made durable
  Lock,      // the lock beside the outputs
  Journal,   // the commit's journal written
  Replace,   // an output put in place
  Remove,    // a temporary or an old version removed
  Recover,   // a commit that an earlier run left, finished or undone
  List,      // a directory read
};

struct Error {
  int Errno = 0;     // 0: nothing failed
  std::string Path;  // the host path concerned
  Step What = Step::Open;
};

inline bool Failed(const Error& error) { return error.Errno != 0; }

// Keeps the first error: later ones are usually its echoes. (Of one kind:
// an Error, or a ReadFailure with its DOS name.)
template <typename Kept>
  requires std::derived_from<Kept, Error>
inline void KeepFirst(Kept& kept, const std::type_identity_t<Kept>& error) {
  if (!Failed(kept) && Failed(error)) kept = error;
}

// "cannot write /srv/bbs/ALLFILES.TXT: No space left on device"
std::string DescribeError(const Error& error);
