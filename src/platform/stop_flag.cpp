#include "platform/stop_flag.h"

#include <atomic>

namespace {

// Process-wide by nature: a signal is sent to the process.
std::atomic<int> gStopSignal{0};

}  // namespace

int StopRequested() { return gStopSignal.load(std::memory_order_acquire); }

void RequestStop(int signalNumber) {
  int none = 0;
  gStopSignal.compare_exchange_strong(none, signalNumber, std::memory_order_acq_rel);
}
