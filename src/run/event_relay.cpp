#include "run/event_relay.h"

#include <signal.h>

#include <system_error>

namespace {

// A few batches of a few hundred events: the forms keep up with the reader
// on a board of any size, and a listing of very long lines cannot make a
// batch large.
constexpr size_t kSlots = 8;
constexpr size_t kBatchEvents = 256;
constexpr size_t kBatchBytes = 64 * 1024;

// Under the lock: the next batch to fill is no longer read by any form.
bool NextIsFree(const EventRelay& relay) {
  for (size_t taken : relay.Taken)
    if (relay.Published - taken >= kSlots) return false;
  return true;
}

bool AllTaken(const EventRelay& relay) {
  for (size_t taken : relay.Taken)
    if (taken < relay.Published) return false;
  return true;
}

void Publish(EventRelay& relay) {
  if (!relay.Filling) return;
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    ++relay.Published;
    relay.Filling = nullptr;
  }
  relay.Filled.notify_all();
}

void CopyEvent(const CatalogueEvent& event, RelayedEvent& copy, size_t& bytes) {
  copy.Kind = event.Kind;
  copy.AreaNumber = event.AreaNumber;
  copy.Following = event.Following;
  copy.FollowsNew = event.FollowsNew;
  copy.HasEntry = event.Entry != nullptr;
  copy.Line.assign(event.Line);
  bytes += event.Line.size() + sizeof(RelayedEvent);
  if (event.Kind == EventKind::AreaStart && event.Area) copy.Area = *event.Area;
  if (event.Kind == EventKind::Entry && event.Entry) {
    copy.Entry = *event.Entry;
    bytes += copy.Entry.Name.size() + copy.Entry.Description.size();
  }
  copy.Tally = event.Tally ? *event.Tally : AreaTally{};
}

// The termination signals go to the reader's thread, as in a run without
// threads (their handler restores the terminal and removes the
// temporaries): the form threads start with them blocked.
struct TerminationSignalsBlocked {
  sigset_t Previous;
  TerminationSignalsBlocked() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &Previous);
  }
  ~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
};

// The thread of form `index`: every batch in order, then the form's end.
void RunForm(EventRelay& relay, size_t index) {
  RelayForm& form = relay.Forms[index];
  FileArea area;
  CatalogueEntry kept;  // the last entry, once its batch is left behind
  const CatalogueEntry* last = nullptr;
  size_t next = 0;
  for (;;) {
    EventBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(relay.Mutex);
      relay.Filled.wait(lock, [&] { return next < relay.Published || relay.Closed; });
      if (relay.Stopped || next >= relay.Published) break;
      batch = &relay.Ring[next % kSlots];
    }
    bool lastInBatch = false;
    for (size_t i = 0; i < batch->Used; ++i) {
      const RelayedEvent& copy = batch->Events[i];
      if (copy.Kind == EventKind::AreaStart) area = copy.Area;
      CatalogueEvent event;
      event.Kind = copy.Kind;
      event.AreaNumber = copy.AreaNumber;
      event.Area = &area;
      event.Following = copy.Following;
      event.Line = copy.Line;
      event.FollowsNew = copy.FollowsNew;
      event.Tally = &copy.Tally;
      if (copy.Kind == EventKind::Entry) {
        last = &copy.Entry;
        lastInBatch = true;
        event.Entry = last;
      } else if (copy.Kind == EventKind::FollowingLine && copy.HasEntry) {
        event.Entry = last;
      }
      form.Event(event);
    }
    if (lastInBatch) {
      kept = *last;
      last = &kept;
    }
    relay.Failed[index] = form.Failed();
    {
      std::lock_guard<std::mutex> lock(relay.Mutex);
      relay.Taken[index] = ++next;
    }
    relay.Emptied.notify_all();
  }
  bool finish;
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    finish = !relay.Stopped;
  }
  if (finish && !form.Failed()) form.Finish();
  relay.Failed[index] = form.Failed();
}

void Join(EventRelay& relay) {
  for (std::thread& thread : relay.Threads) thread.join();
  relay.Threads.clear();
}

}  // namespace

EventRelay::~EventRelay() { StopRelay(*this); }

bool StartRelay(EventRelay& relay, std::vector<RelayForm> forms) {
  relay.Forms = std::move(forms);
  relay.Ring.resize(kSlots);
  relay.Taken.assign(relay.Forms.size(), 0);
  relay.Failed = std::make_unique<std::atomic<bool>[]>(relay.Forms.size());
  for (size_t i = 0; i < relay.Forms.size(); ++i) relay.Failed[i] = false;
  try {
    TerminationSignalsBlocked blocked;
    for (size_t i = 0; i < relay.Forms.size(); ++i)
      relay.Threads.emplace_back(RunForm, std::ref(relay), i);
  } catch (const std::system_error&) {
    // No thread to be had: the forms run on the caller's thread instead.
    StopRelay(relay);
    relay.Forms.clear();
    return false;
  }
  return true;
}

void RelayEvent(EventRelay& relay, const CatalogueEvent& event) {
  if (relay.Closed || relay.Forms.empty()) return;
  if (!relay.Filling) {
    std::unique_lock<std::mutex> lock(relay.Mutex);
    relay.Emptied.wait(lock, [&] { return NextIsFree(relay); });
    relay.Filling = &relay.Ring[relay.Published % kSlots];
    relay.Filling->Used = 0;
    relay.Filling->Bytes = 0;
  }
  EventBatch& batch = *relay.Filling;
  if (batch.Used == batch.Events.size()) batch.Events.emplace_back();
  CopyEvent(event, batch.Events[batch.Used++], batch.Bytes);
  if (batch.Used >= kBatchEvents || batch.Bytes >= kBatchBytes) Publish(relay);
}

void SettleRelay(EventRelay& relay) {
  if (relay.Threads.empty()) return;
  Publish(relay);
  std::unique_lock<std::mutex> lock(relay.Mutex);
  relay.Emptied.wait(lock, [&] { return AllTaken(relay); });
}

void FinishRelay(EventRelay& relay) {
  if (relay.Threads.empty()) return;
  Publish(relay);
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    relay.Closed = true;
  }
  relay.Filled.notify_all();
  Join(relay);
}

void StopRelay(EventRelay& relay) {
  if (relay.Threads.empty()) return;
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    relay.Closed = relay.Stopped = true;
  }
  relay.Filled.notify_all();
  Join(relay);
}

bool RelayFailed(const EventRelay& relay) {
  for (size_t i = 0; i < relay.Forms.size(); ++i)
    if (relay.Failed[i]) return true;
  return false;
}

bool RelayJoined(const EventRelay& relay) { return relay.Threads.empty(); }
