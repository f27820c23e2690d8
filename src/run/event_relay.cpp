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
  for (size_t taken : relay.taken)
    if (relay.published - taken >= kSlots) return false;
  return true;
}

bool AllTaken(const EventRelay& relay) {
  for (size_t taken : relay.taken)
    if (taken < relay.published) return false;
  return true;
}

void Publish(EventRelay& relay) {
  if (!relay.filling) return;
  {
    std::lock_guard<std::mutex> lock(relay.mutex);
    ++relay.published;
    relay.filling = nullptr;
  }
  relay.filled.notify_all();
}

void CopyEvent(const CatalogueEvent& event, RelayedEvent& copy, size_t& bytes) {
  copy.kind = event.Kind;
  copy.areaNumber = event.AreaNumber;
  copy.following = event.Following;
  copy.followsNew = event.FollowsNew;
  copy.hasEntry = event.Entry != nullptr;
  copy.line.assign(event.Line);
  bytes += event.Line.size() + sizeof(RelayedEvent);
  if (event.Kind == EventKind::AreaStart && event.Area) copy.area = *event.Area;
  if (event.Kind == EventKind::Entry && event.Entry) {
    copy.entry = *event.Entry;
    bytes += copy.entry.Name.size() + copy.entry.Description.size();
  }
  copy.tally = event.Tally ? *event.Tally : AreaTally{};
}

// The termination signals go to the reader's thread, as in a run without
// threads (their handler restores the terminal and removes the
// temporaries): the form threads start with them blocked.
struct TerminationSignalsBlocked {
  sigset_t previous;
  TerminationSignalsBlocked() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
  }
  ~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};

// The thread of form `index`: every batch in order, then the form's end.
void RunForm(EventRelay& relay, size_t index) {
  RelayForm& form = relay.forms[index];
  FileArea area;
  CatalogueEntry kept;  // the last entry, once its batch is left behind
  const CatalogueEntry* last = nullptr;
  size_t next = 0;
  for (;;) {
    EventBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(relay.mutex);
      relay.filled.wait(lock, [&] { return next < relay.published || relay.closed; });
      if (relay.stopped || next >= relay.published) break;
      batch = &relay.ring[next % kSlots];
    }
    bool lastInBatch = false;
    for (size_t i = 0; i < batch->used; ++i) {
      const RelayedEvent& copy = batch->events[i];
      if (copy.kind == EventKind::AreaStart) area = copy.area;
      CatalogueEvent event;
      event.Kind = copy.kind;
      event.AreaNumber = copy.areaNumber;
      event.Area = &area;
      event.Following = copy.following;
      event.Line = copy.line;
      event.FollowsNew = copy.followsNew;
      event.Tally = &copy.tally;
      if (copy.kind == EventKind::Entry) {
        last = &copy.entry;
        lastInBatch = true;
        event.Entry = last;
      } else if (copy.kind == EventKind::FollowingLine && copy.hasEntry) {
        event.Entry = last;
      }
      form.event(event);
    }
    if (lastInBatch) {
      kept = *last;
      last = &kept;
    }
    relay.failed[index] = form.failed();
    {
      std::lock_guard<std::mutex> lock(relay.mutex);
      relay.taken[index] = ++next;
    }
    relay.emptied.notify_all();
  }
  bool finish;
  {
    std::lock_guard<std::mutex> lock(relay.mutex);
    finish = !relay.stopped;
  }
  if (finish && !form.failed()) form.finish();
  relay.failed[index] = form.failed();
}

void Join(EventRelay& relay) {
  for (std::thread& thread : relay.threads) thread.join();
  relay.threads.clear();
}

}  // namespace

EventRelay::~EventRelay() { StopRelay(*this); }

bool StartRelay(EventRelay& relay, std::vector<RelayForm> forms) {
  relay.forms = std::move(forms);
  relay.ring.resize(kSlots);
  relay.taken.assign(relay.forms.size(), 0);
  relay.failed = std::make_unique<std::atomic<bool>[]>(relay.forms.size());
  for (size_t i = 0; i < relay.forms.size(); ++i) relay.failed[i] = false;
  try {
    TerminationSignalsBlocked blocked;
    for (size_t i = 0; i < relay.forms.size(); ++i)
      relay.threads.emplace_back(RunForm, std::ref(relay), i);
  } catch (const std::system_error&) {
    // No thread to be had: the forms run on the caller's thread instead.
    StopRelay(relay);
    relay.forms.clear();
    return false;
  }
  return true;
}

void RelayEvent(EventRelay& relay, const CatalogueEvent& event) {
  if (relay.closed || relay.forms.empty()) return;
  if (!relay.filling) {
    std::unique_lock<std::mutex> lock(relay.mutex);
    relay.emptied.wait(lock, [&] { return NextIsFree(relay); });
    relay.filling = &relay.ring[relay.published % kSlots];
    relay.filling->used = 0;
    relay.filling->bytes = 0;
  }
  EventBatch& batch = *relay.filling;
  if (batch.used == batch.events.size()) batch.events.emplace_back();
  CopyEvent(event, batch.events[batch.used++], batch.bytes);
  if (batch.used >= kBatchEvents || batch.bytes >= kBatchBytes) Publish(relay);
}

void SettleRelay(EventRelay& relay) {
  if (relay.threads.empty()) return;
  Publish(relay);
  std::unique_lock<std::mutex> lock(relay.mutex);
  relay.emptied.wait(lock, [&] { return AllTaken(relay); });
}

void FinishRelay(EventRelay& relay) {
  if (relay.threads.empty()) return;
  Publish(relay);
  {
    std::lock_guard<std::mutex> lock(relay.mutex);
    relay.closed = true;
  }
  relay.filled.notify_all();
  Join(relay);
}

void StopRelay(EventRelay& relay) {
  if (relay.threads.empty()) return;
  {
    std::lock_guard<std::mutex> lock(relay.mutex);
    relay.closed = relay.stopped = true;
  }
  relay.filled.notify_all();
  Join(relay);
}

bool RelayFailed(const EventRelay& relay) {
  for (size_t i = 0; i < relay.forms.size(); ++i)
    if (relay.failed[i]) return true;
  return false;
}

bool RelayJoined(const EventRelay& relay) { return relay.threads.empty(); }
