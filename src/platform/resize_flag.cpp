#include "platform/resize_flag.h"

#include <atomic>

namespace {

// Process-wide by nature: the terminal is the process's.
std::atomic<bool> gResized{false};

}  // namespace

void NoteResize() { gResized.store(true, std::memory_order_release); }

bool TakeResize() { return gResized.exchange(false, std::memory_order_acq_rel); }
