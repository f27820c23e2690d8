#pragma once
// The forms of the catalogue, each on a thread of its own (a long task of
// the run's pool), so that the reader only reads and a run takes about as
// long as its slowest part rather than the sum of them.
// The reader's events point into its buffers, so the relay copies what the
// forms need into batches; the batches sit in a small ring that every form
// reads in order, and a batch is filled again once all of them are past it.
// The reader waits while the ring is full: memory stays bounded whatever
// the board.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "platform/error.h"
#include "platform/task_pool.h"
#include "run/catalogue_form.h"

// A batch of events packed one after another into bytes of its own: a
// fixed part, then the texts the event points to. Writing a batch is one
// stream of bytes, which costs the reader little; the forms' threads
// unpack it. An area comes with its AreaStart only and an entry with its
// Entry only: each form's side keeps them for the events that follow.
// A cache line each: the reader grows one batch while the forms read the
// ones beside it, and a shared line would bounce at every event.
struct alignas(64) EventBatch {
  std::string Bytes;            // kept, with its room, for reuse
  std::vector<FileArea> Areas;  // of the AreaStart events, in order
  size_t Count = 0;
};

struct EventRelay {
  std::mutex Mutex;
  std::condition_variable Filled;   // a batch was published, or the relay closed
  std::condition_variable Emptied;  // a form is done with a batch
  std::vector<EventBatch> Ring;
  size_t Published = 0;         // batches handed out so far
  size_t WakeAt = SIZE_MAX;     // batches out at which a sleeping form is woken
  bool Draining = false;        // the reader waits for every form to catch up
  std::vector<size_t> Taken;    // per form: batches it is done with
  bool Closed = false;          // no more batches
  bool Stopped = false;         // closed early: the forms do not finish
  EventBatch* Filling = nullptr;  // the batch being filled by the reader
  std::vector<CatalogueForm>* Forms = nullptr;
  std::unique_ptr<std::atomic<bool>[]> Failed;  // per form, as last seen by its thread
  std::vector<Error> Errors;    // per form, of its end; read once joined
  size_t Running = 0;           // form threads not yet over
  bool Started = false;         // threads were started and are not joined

  EventRelay() = default;
  EventRelay(const EventRelay&) = delete;
  EventRelay& operator=(const EventRelay&) = delete;
  ~EventRelay();  // stops and joins the threads that still run
};

// Starts one thread per form, workers added to the pool for them. False
// (the relay unused, the forms back with the caller) when the system gives
// too few threads. The forms stay the caller's; they must outlive the relay.
bool StartRelay(EventRelay& relay, std::vector<CatalogueForm>& forms, TaskPool& tasks);
// Copies the event into the batch being filled; hands the batch on when it
// is full. Waits while every batch is still in use.
void RelayEvent(EventRelay& relay, const CatalogueEvent& event);
// Hands on what was relayed so far and waits until every form has taken
// all of it: their failures are then known.
void SettleRelay(EventRelay& relay);
// After the last event: every form takes the rest, then finishes; the
// threads are joined. The first error of a form's end or failure.
Error FinishRelay(EventRelay& relay);
// The run stops early: the threads end after the batch they are at,
// without finishing, and are joined. Nothing happens once they are.
void StopRelay(EventRelay& relay);
// A form has failed (as its thread last saw; exact after SettleRelay).
bool RelayFailed(const EventRelay& relay);
