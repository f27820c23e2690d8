#pragma once
// The run's stop flag. A termination signal (INT, TERM, HUP, QUIT) never
// runs clean-up behind live threads: the one thread that waits for the
// signals only sets this flag, and the run checks it where it can stop
// safely (between events, while waiting for a lock) and leaves through the
// path a write failure takes.

// The signal that asked the run to stop, or 0.
int StopRequested();
// Sets the flag (the signal thread; tests). The first signal is kept.
void RequestStop(int signalNumber);
