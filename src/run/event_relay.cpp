#include "run/event_relay.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/termination.h"

namespace {

// A few batches of a thousand events or so: the forms keep up with the reader
// on a board of any size, and a listing of very long lines cannot make a
// batch large.
constexpr size_t kSlots = 8;
constexpr size_t kBatchEvents = 1024;
constexpr size_t kBatchBytes = 256 * 1024;
// A form that has caught up sleeps until this many batches wait for it: a
// wake-up costs the reader a system call, and one for every batch and form
// is a good part of its time.
constexpr size_t kWakeBatches = 4;
static_assert(kWakeBatches < kSlots);

// Taken of a form whose thread is over.
constexpr size_t kGone = SIZE_MAX;

// Under the lock: the next batch to fill is no longer read by any form.
bool NextIsFree(const EventRelay& relay) {
  for (size_t taken : relay.Taken)
    if (taken != kGone && relay.Published - taken >= kSlots) return false;
  return true;
}

bool AllTaken(const EventRelay& relay) {
  for (size_t taken : relay.Taken)
    if (taken < relay.Published) return false;
  return true;
}

void Publish(EventRelay& relay) {
  if (!relay.Filling) return;
  bool wake;
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    ++relay.Published;
    relay.Filling = nullptr;
    wake = relay.Published >= relay.WakeAt;
    if (wake) relay.WakeAt = SIZE_MAX;
  }
  if (wake) relay.Filled.notify_all();
}

// Under the lock, for the form's thread: until there is work, or the end.
void AwaitBatches(std::unique_lock<std::mutex>& lock, EventRelay& relay, size_t next) {
  if (next < relay.Published) return;
  while (relay.Published < next + kWakeBatches && !relay.Closed &&
         !(relay.Draining && next < relay.Published)) {
    relay.WakeAt = std::min(relay.WakeAt, next + kWakeBatches);
    relay.Filled.wait(lock);
  }
}

// The fixed part of a packed event; its texts follow it, in the order of
// Lengths: the line, then an entry's name, description, size field, date
// field and host name.
constexpr size_t kTexts = 6;
struct PackedEvent {
  EventKind Kind;
  int16_t AreaNumber;
  FollowingKind Following;
  bool FollowsNew;
  uint32_t ListingCut;
  bool Utf8;
  bool HasEntry;  // Entry: the entry follows. FollowingLine: an entry came before it
  bool HasArea;   // AreaStart: the area is the batch's next one
  AreaTally Tally;
  EntryLookup Lookup;
  bool IsNew;
  bool IsDirectory;
  bool Quoted;
  bool EntryUtf8;
  uint32_t Stamp;
  int64_t Size;
  uint64_t Lengths[kTexts];
};
static_assert(std::is_trivially_copyable_v<PackedEvent>);

void PackEvent(const CatalogueEvent& event, EventBatch& batch) {
  PackedEvent packed{};
  packed.Kind = event.Kind;
  packed.AreaNumber = event.AreaNumber;
  packed.Following = event.Following;
  packed.FollowsNew = event.FollowsNew;
  packed.ListingCut = event.ListingCut;
  packed.Utf8 = event.Utf8;
  packed.HasEntry = event.Entry != nullptr;
  packed.HasArea = event.Kind == EventKind::AreaStart && event.Area;
  if (event.Tally) packed.Tally = *event.Tally;
  std::string_view texts[kTexts] = {event.Line};
  if (event.Kind == EventKind::Entry && event.Entry) {
    const CatalogueEntry& entry = *event.Entry;
    packed.Lookup = entry.Lookup;
    packed.IsNew = entry.IsNew;
    packed.IsDirectory = entry.IsDirectory;
    packed.Quoted = entry.Quoted;
    packed.EntryUtf8 = entry.Utf8;
    packed.Stamp = entry.Stamp;
    packed.Size = entry.Size;
    texts[1] = entry.Name;
    texts[2] = entry.Description;
    texts[3] = entry.SizeField;
    texts[4] = entry.DateField;
    texts[5] = entry.HostName;
  } else if (event.Kind == EventKind::Entry) {
    packed.HasEntry = false;
  }
  for (size_t i = 0; i < kTexts; ++i) packed.Lengths[i] = texts[i].size();
  batch.Bytes.append(reinterpret_cast<const char*>(&packed), sizeof packed);
  for (std::string_view text : texts) batch.Bytes.append(text);
  if (packed.HasArea) batch.Areas.push_back(*event.Area);
  ++batch.Count;
}

// What a form's thread keeps between events: the area and the latest
// entry, which the events after them point to.
struct Unpacked {
  FileArea Area;
  CatalogueEntry Entry;
  bool HasEntry = false;
  AreaTally Tally;
};

// The event at `at` in the batch; `at` moves past it.
CatalogueEvent UnpackEvent(const EventBatch& batch, size_t& at, size_t& areaIndex,
                           Unpacked& kept) {
  PackedEvent packed;
  std::memcpy(&packed, batch.Bytes.data() + at, sizeof packed);
  at += sizeof packed;
  std::string_view texts[kTexts];
  for (size_t i = 0; i < kTexts; ++i) {
    texts[i] = std::string_view(batch.Bytes.data() + at, packed.Lengths[i]);
    at += packed.Lengths[i];
  }
  if (packed.HasArea) kept.Area = batch.Areas[areaIndex++];
  if (packed.Kind == EventKind::AreaStart) kept.HasEntry = false;
  kept.Tally = packed.Tally;
  CatalogueEvent event;
  event.Kind = packed.Kind;
  event.AreaNumber = packed.AreaNumber;
  event.Area = &kept.Area;
  event.Following = packed.Following;
  event.Line = texts[0];
  event.FollowsNew = packed.FollowsNew;
  event.ListingCut = packed.ListingCut;
  event.Utf8 = packed.Utf8;
  event.Tally = &kept.Tally;
  if (packed.Kind == EventKind::Entry && packed.HasEntry) {
    CatalogueEntry& entry = kept.Entry;
    entry.Lookup = packed.Lookup;
    entry.IsNew = packed.IsNew;
    entry.IsDirectory = packed.IsDirectory;
    entry.Quoted = packed.Quoted;
    entry.Utf8 = packed.EntryUtf8;
    entry.Stamp = packed.Stamp;
    entry.Size = packed.Size;
    entry.Name.assign(texts[1]);
    entry.Description.assign(texts[2]);
    entry.SizeField.assign(texts[3]);
    entry.DateField.assign(texts[4]);
    entry.HostName.assign(texts[5]);
    kept.HasEntry = true;
    event.Entry = &entry;
  } else if (packed.Kind == EventKind::FollowingLine && packed.HasEntry && kept.HasEntry) {
    event.Entry = &kept.Entry;
  }
  return event;
}

// The thread of form `index`: every batch in order, then the form's end.
void RunForm(EventRelay& relay, size_t index) {
  CatalogueForm& form = (*relay.Forms)[index];
  Unpacked kept;
  size_t next = 0;
  bool failed = false;
  Error error;
  try {
    for (;;) {
      EventBatch* batch = nullptr;
      {
        std::unique_lock<std::mutex> lock(relay.Mutex);
        AwaitBatches(lock, relay, next);
        if (relay.Stopped || next >= relay.Published) break;
        batch = &relay.Ring[next % kSlots];
      }
      size_t at = 0, areaIndex = 0;
      for (size_t i = 0; i < batch->Count && !failed; ++i)
        failed = !form.Take(UnpackEvent(*batch, at, areaIndex, kept));
      relay.Failed[index] = failed;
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
    if (finish && !failed) error = form.Finish();
  } catch (const std::bad_alloc&) {
    // Memory running out fails the run: the reader stops at its next event.
    NoteOutOfMemory();
    error = Error{ENOMEM, {}, Step::Write};
  } catch (...) {
    error = Error{EIO, {}, Step::Write};  // the thread must end as a failed form
  }
  std::lock_guard<std::mutex> lock(relay.Mutex);
  if (Failed(error)) relay.Failed[index] = true;
  relay.Errors[index] = error;
  // Past the batches: the reader must not wait for this form any more.
  relay.Taken[index] = kGone;
  --relay.Running;
  relay.Emptied.notify_all();
}

void Join(EventRelay& relay) {
  std::unique_lock<std::mutex> lock(relay.Mutex);
  relay.Emptied.wait(lock, [&] { return relay.Running == 0; });
  relay.Started = false;
}

}  // namespace

EventRelay::~EventRelay() { StopRelay(*this); }

bool StartRelay(EventRelay& relay, std::vector<CatalogueForm>& forms, TaskPool& tasks) {
  if (forms.empty() || AddWorkers(tasks, forms.size()) < forms.size()) return false;
  relay.Forms = &forms;
  relay.Ring.resize(kSlots);
  relay.Taken.assign(forms.size(), 0);
  relay.Errors.assign(forms.size(), Error{});
  relay.Failed = std::make_unique<std::atomic<bool>[]>(forms.size());
  for (size_t i = 0; i < forms.size(); ++i) relay.Failed[i] = false;
  relay.Running = forms.size();
  relay.Started = true;
  for (size_t i = 0; i < forms.size(); ++i)
    SubmitTaskFirst(tasks, [&relay, i] { RunForm(relay, i); });
  return true;
}

void RelayEvent(EventRelay& relay, const CatalogueEvent& event) {
  if (relay.Closed || !relay.Started) return;
  if (!relay.Filling) {
    std::unique_lock<std::mutex> lock(relay.Mutex);
    relay.Emptied.wait(lock, [&] { return NextIsFree(relay); });
    relay.Filling = &relay.Ring[relay.Published % kSlots];
    relay.Filling->Bytes.clear();
    relay.Filling->Areas.clear();
    relay.Filling->Count = 0;
  }
  EventBatch& batch = *relay.Filling;
  PackEvent(event, batch);
  if (batch.Count >= kBatchEvents || batch.Bytes.size() >= kBatchBytes) Publish(relay);
}

void SettleRelay(EventRelay& relay) {
  if (!relay.Started) return;
  Publish(relay);
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    relay.Draining = true;
  }
  relay.Filled.notify_all();
  std::unique_lock<std::mutex> lock(relay.Mutex);
  relay.Emptied.wait(lock, [&] { return AllTaken(relay); });
  relay.Draining = false;
}

Error FinishRelay(EventRelay& relay) {
  if (!relay.Started) return {};
  Publish(relay);
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    relay.Closed = true;
  }
  relay.Filled.notify_all();
  Join(relay);
  Error first;
  for (const Error& error : relay.Errors) KeepFirst(first, error);
  return first;
}

void StopRelay(EventRelay& relay) {
  if (!relay.Started) return;
  {
    std::lock_guard<std::mutex> lock(relay.Mutex);
    relay.Closed = relay.Stopped = true;
  }
  relay.Filled.notify_all();
  Join(relay);
}

bool RelayFailed(const EventRelay& relay) {
  if (!relay.Forms) return false;
  for (size_t i = 0; i < relay.Forms->size(); ++i)
    if (relay.Failed[i]) return true;
  return false;
}
