#include "run/diz_read_ahead.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <new>

#include "catalogue/diz_description.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/termination.h"

namespace {

// Enough to keep every worker busy reading archives while the reader is
// ahead of them, little enough to hold whatever the lines are.
constexpr size_t kWindowEvents = 1024;
constexpr size_t kKeptRoom = 1024;
constexpr size_t kWindowBytes = size_t{4} << 20;
constexpr size_t kArchivesInFlight = 256;
// Tasks reading archives at once, at most; archives handed to them at once,
// and taken by a task at once, at most.
constexpr size_t kRunners = 4;
constexpr size_t kBatch = 16;
constexpr size_t kTaken = 4;

void ReadJob(DizShared& shared, DizJob& job) {
  try {
    job.Lines = ReadDizDescription(*job.Directory, job.Name);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory();
    job.Lines.clear();
  }
  job.Done.store(true);
  // Only a writer that waits needs the lock and the wake-up.
  if (shared.Waiting.load()) {
    std::lock_guard lock(shared.Mutex);
    shared.Finished.notify_all();
  }
}

// Takes the queued jobs oldest first, a few at a time while many wait and
// one at a time when few do (so that they are read side by side), until
// none is left.
void ReadQueue(DizShared& shared) {
  std::array<std::shared_ptr<DizJob>, kTaken> taken;
  for (;;) {
    size_t count = 0;
    {
      std::lock_guard lock(shared.Mutex);
      if (shared.Abandoned || shared.Queue.empty()) {
        --shared.Runners;
        return;
      }
      size_t wanted = std::clamp<size_t>(shared.Queue.size() / kRunners, 1, kTaken);
      for (; count < wanted && !shared.Queue.empty(); ++count) {
        shared.Queue.front()->Taken = true;
        taken[count] = std::move(shared.Queue.front());
        shared.Queue.pop_front();
      }
    }
    for (size_t i = 0; i < count; ++i) {
      ReadJob(shared, *taken[i]);
      taken[i].reset();
    }
  }
}

// The job of a found entry's file: in its directory, as the look-up
// resolved it (cached), under the host's spelling of the name. The
// directory is opened once for the area's archives, so that each is
// opened by its name alone.
std::shared_ptr<DizJob> MakeJob(DizReadAhead& ahead, const CatalogueEntry& entry) {
  // An entry's name holds no separator (or it is offline): every found one
  // lies in the area's one download directory.
  if (!ahead.Directory) {
    AreaReader& reader = *ahead.Reader;
    CachedDirectory* parent = nullptr;
    std::string last;
    std::string pattern = reader.Area->FilePath + entry.Name;
    if (ResolveParent(*reader.Fs, pattern, parent, last) != kDosOk || !parent) return nullptr;
    ahead.DirectoryPath = parent->HostPath;
    ahead.Directory = std::make_shared<const Fd>(
        OpenPath(parent->HostPath.c_str(), O_RDONLY | O_DIRECTORY));
  }
  auto job = std::make_shared<DizJob>();
  // A directory that would not open: the whole path, from no directory.
  job->Directory = ahead.Directory;
  job->Name = ahead.Directory->IsOpen() ? entry.HostName
                                        : JoinHostPath(ahead.DirectoryPath, entry.HostName);
  return job;
}

// The archives not yet handed to the tasks go to them, with a task to
// read them unless enough are at it; `eachNow`: a task for each (up to
// the most), since the writer is about to wait for them.
void Flush(DizReadAhead& ahead, bool eachNow = false) {
  if (ahead.Unqueued.empty()) return;
  size_t added = 0;
  {
    std::lock_guard lock(ahead.Shared->Mutex);
    for (std::shared_ptr<DizJob>& job : ahead.Unqueued) {
      job->Queued = true;
      ahead.Shared->Queue.push_back(std::move(job));
    }
    ahead.Unqueued.clear();
    size_t wanted = eachNow ? ahead.Shared->Queue.size() : 1;
    added = std::min(wanted, kRunners - std::min(kRunners, ahead.Shared->Runners));
    ahead.Shared->Runners += added;
  }
  // A runner the pool drops (it stops) leaves the count high: the run is over then.
  for (size_t i = 0; i < added; ++i)
    SubmitTaskFirst(*ahead.Tasks, [shared = ahead.Shared] { ReadQueue(*shared); });
}

void StartJob(DizReadAhead& ahead, std::shared_ptr<DizJob> job) {
  if (!ahead.Tasks) {
    job->Queued = true;
    ReadJob(*ahead.Shared, *job);
    return;
  }
  // Handed over in batches: waking a worker costs the writer more than
  // reading a small archive costs the worker.
  ahead.Unqueued.push_back(std::move(job));
  if (ahead.Unqueued.size() >= kBatch) Flush(ahead);
}

// Reads events ahead into the window, each archive's reading started.
void Fill(DizReadAhead& ahead) {
  size_t most = ahead.Tasks ? kWindowEvents : 1;
  while (!ahead.ReaderDone && ahead.Count < most && ahead.WindowBytes < kWindowBytes &&
         ahead.Reading < kArchivesInFlight) {
    CatalogueEvent event;
    if (!NextCatalogueEvent(*ahead.Reader, event)) {
      ahead.ReaderDone = true;
      Flush(ahead, true);  // nothing more comes to fill a batch
      break;
    }
    if (ahead.Count == ahead.Window.size()) {
      // Grown in place: the ring's slots from the head on move to the end.
      std::vector<PendingEvent> grown(std::max<size_t>(16, 2 * ahead.Window.size()));
      for (size_t i = 0; i < ahead.Count; ++i)
        grown[i] = std::move(ahead.Window[(ahead.Head + i) % ahead.Window.size()]);
      ahead.Window = std::move(grown);
      ahead.Head = 0;
    }
    PendingEvent& pending = ahead.Window[(ahead.Head + ahead.Count++) % ahead.Window.size()];
    pending.Diz.reset();
    pending.Event = event;
    pending.Tally = *event.Tally;
    pending.Line.assign(event.Line);
    size_t bytes = pending.Line.size();
    if (event.Kind == EventKind::Entry) {
      // Taken from the reader, which fills every field of its entry anew
      // at the next one (into the room of the slot's old one).
      std::swap(pending.Entry, ahead.Reader->Entry);
      bytes += pending.Entry.Name.size() + pending.Entry.Description.size();
      if (TakesDizDescription(*ahead.Reader->Settings, pending.Entry)) {
        pending.Diz = MakeJob(ahead, pending.Entry);
        if (pending.Diz) {
          StartJob(ahead, pending.Diz);
          ++ahead.Reading;
        }
      }
    }
    ahead.WindowBytes += bytes;
  }
}

// Waits for the job; false when the run must stop first. One that no task
// has taken yet the writer reads itself rather than wait for a worker to
// wake (the last archives of a small area).
bool Await(DizShared& shared, DizJob& job) {
  if (job.Done.load()) return true;
  std::unique_lock lock(shared.Mutex);
  if (!job.Taken && !shared.Queue.empty() && shared.Queue.front().get() == &job) {
    std::shared_ptr<DizJob> own = std::move(shared.Queue.front());
    shared.Queue.pop_front();
    job.Taken = true;
    lock.unlock();
    ReadJob(shared, job);
    return true;
  }
  shared.Waiting.store(true);
  bool done;
  while (!(done = job.Done.load()) && !RunMustStop())
    shared.Finished.wait_for(lock, std::chrono::milliseconds(50));
  shared.Waiting.store(false);
  return done;
}

}  // namespace

DizReadAhead::~DizReadAhead() {
  std::lock_guard lock(Shared->Mutex);
  Shared->Abandoned = true;
  Shared->Queue.clear();
}

void StartDizReadAhead(DizReadAhead& ahead, AreaReader& reader, TaskPool* tasks) {
  ahead.Reader = &reader;
  ahead.Tasks = tasks;
}

bool NextDescribedEvent(DizReadAhead& ahead, CatalogueEvent& event) {
  const ListSettings& settings = *ahead.Reader->Settings;
  if (ahead.NextContinuation < ahead.Continuations.size()) {
    // A further line of the DIZ, as a "+" line under the entry.
    ahead.CurrentLine = std::move(ahead.Continuations[ahead.NextContinuation++]);
    event = CatalogueEvent{};
    event.Kind = EventKind::FollowingLine;
    event.AreaNumber = ahead.Reader->Number;
    event.Area = ahead.Reader->Area;
    event.Following = FollowingKind::Continuation;
    event.Line = ahead.CurrentLine;
    event.FollowsNew = ahead.Current.IsNew;
    event.ListingCut = FollowingLineCut(settings, ahead.CurrentLine);
    event.Entry = &ahead.Current;
    event.Tally = &ahead.CurrentTally;
    return true;
  }
  Fill(ahead);
  if (ahead.Count == 0) return false;
  PendingEvent& head = ahead.Window[ahead.Head];
  if (head.Diz) {
    if (!head.Diz->Queued) Flush(ahead, true);
    if (!Await(*ahead.Shared, *head.Diz)) return false;
  }
  event = head.Event;
  ahead.CurrentTally = head.Tally;
  event.Tally = &ahead.CurrentTally;
  ahead.WindowBytes -= head.Line.size();
  if (event.Kind == EventKind::Entry) {
    ahead.WindowBytes -= head.Entry.Name.size() + head.Entry.Description.size();
    std::swap(ahead.Current, head.Entry);
    event.Entry = &ahead.Current;
    ahead.Continuations.clear();
    ahead.NextContinuation = 0;
    if (head.Diz) {
      --ahead.Reading;
      DescribeEntry(settings, *ahead.Reader->Area, ahead.Current, head.Diz->Lines,
                    event.ListingCut, ahead.Continuations);
    }
  } else {
    std::swap(ahead.CurrentLine, head.Line);
    event.Line = ahead.CurrentLine;
    if (event.Entry) event.Entry = &ahead.Current;
  }
  head.Diz.reset();
  // A long line's room is not kept for the lines to come.
  for (std::string* text : {&head.Line, &head.Entry.Name, &head.Entry.Description})
    if (text->capacity() > kKeptRoom) std::string().swap(*text);
  ahead.Head = (ahead.Head + 1) % ahead.Window.size();
  --ahead.Count;
  return true;
}
