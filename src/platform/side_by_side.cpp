/*
 * Spreads numbered calls over new threads and the caller, and joins them all before returning.
 */
#include "platform/side_by_side.h"

#include <system_error>
#include <thread>
#include <vector>

#include "platform/termination.h"

void RunSideBySide(size_t count, const std::function<void(size_t)>& work) {
  std::vector<std::thread> threads;
  size_t started = 1;
  try {
    TerminationHeld held;
    for (; started < count; ++started) threads.emplace_back(work, started);
  } catch (const std::system_error&) {
    // If starting thread 3 of 5 fails, started is still 3, so the caller runs 3 and 4, then 0.
    for (size_t i = started; i < count; ++i) work(i);
  }
  if (count > 0) work(0);
  for (std::thread& thread : threads) thread.join();
}
