#pragma once
// A few pieces of work at once, each on a thread of its own, for the end of
// a run (syncs, removals), where each mostly waits for the disk.

#include <cstddef>
#include <functional>

// Runs work(0) to work(count - 1) side by side, work(0) on the caller's
// thread, and returns when all are done. The other threads start with the
// termination signals held, so that their handler runs on the caller's
// thread; where no thread can be had, the caller does the rest itself.
void RunSideBySide(size_t count, const std::function<void(size_t)>& work);
