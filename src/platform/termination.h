#pragma once
// How a run learns that it must end early, and how it ends then. The
// termination signals (INT, TERM, HUP, QUIT) and SIGWINCH are blocked in
// every thread from the start of main; one thread waits for them and only
// sets flags (stop_flag.h; resize_flag.h for SIGWINCH). No clean-up ever
// runs behind live threads: the run checks the flags where it can stop
// safely, leaves through the path a write failure takes (its temporaries
// removed, the terminal restored) and then dies by the signal.

// Blocks the signals in the calling thread (main, before any other thread
// starts, so that every later thread inherits the mask) and starts the
// thread that waits for them. A termination signal that is ignored
// (nohup) stays ignored. Without a thread to be had, the termination
// signals keep their default action.
void StartSignalThread();

// "SIGTERM" and the like, for messages.
const char* SignalName(int signalNumber);

// Ends the process by the signal, so that its parent sees why it stopped:
// its default action restored, unblocked in this thread, raised.
[[noreturn]] void EndBySignal(int signalNumber);

// Memory ran out on some thread (std::bad_alloc caught where the thread
// starts, or in the reader): the run fails with ENOMEM at its next check,
// like a write failure. Any thread may call it.
void NoteOutOfMemory();
bool OutOfMemoryNoted();

// Whether the reader is to stop at its next event: a termination signal
// came, or memory ran out somewhere.
bool RunMustStop();

// The last resort for an exception that nothing caught (std::bad_alloc in
// a thread that does not catch it): the cursor restored, the out-of-memory
// message, exit status 1. Temporaries may then be left for the next run.
void InstallLastResortHandler();
// The descriptor of the terminal whose cursor is hidden, or -1: for the
// last resort.
void SetCursorToRestore(int fd);
