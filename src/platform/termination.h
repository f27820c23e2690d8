#pragma once
// What SIGINT, SIGTERM, SIGHUP and SIGQUIT do to a run: remove the run's
// temporary outputs, give the terminal its cursor and colours back, and end
// the process by the signal, so that its parent sees why it stopped. One
// handler does all of it; everything it needs is prepared beforehand in
// fixed storage, since a handler may only make async-signal-safe calls.

#include <signal.h>

#include <string>

// Installs the handler for the four signals; a signal that is ignored
// (nohup) stays ignored. Safe to call more than once.
void InstallTerminationHandlers();

// Memory running out anywhere, in any thread (std::bad_alloc that nothing
// catches), ends the run as a failed write does: the temporaries removed,
// the cursor restored, a message, exit status 1. During a commit (the
// termination signals held) the temporaries stay for the journal.
void InstallOutOfMemoryHandler();
[[noreturn]] void EndRunOutOfMemory();

// The descriptor of the terminal whose cursor is hidden, or -1.
void SetCursorToRestore(int fd);

// Names a temporary (a file, or a directory removed with its contents) to
// be removed if a termination signal arrives. False when the fixed table
// is full or the path too long: the next run removes it instead.
bool WatchTemporary(const std::string& path, bool isDirectory);
// The path no longer holds a temporary of this run (committed or removed).
void ForgetTemporary(const std::string& path);

// Holds the four signals back on the calling thread while it lives: a
// signal that arrives in between takes effect when it ends. Around a
// commit, whose steps must not be cut by the handler removing what the
// journal names; and around starting a thread, which keeps them held for
// good, so that the handler runs on the main thread only.
class TerminationHeld {
 public:
  TerminationHeld();
  ~TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;

 private:
  sigset_t Previous;
};
