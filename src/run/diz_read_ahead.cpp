#include "run/diz_read_ahead.h"

#include <chrono>
#include <new>

#include "catalogue/diz_description.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/termination.h"

namespace {

// Enough to keep every worker busy reading archives while the reader is
// ahead of them, little enough to hold whatever the lines are.
constexpr size_t kWindowEvents = 4096;
constexpr size_t kWindowBytes = size_t{4} << 20;
constexpr size_t kArchivesInFlight = 64;

void ReadJob(DizShared& shared, DizJob& job) {
  std::vector<std::string> lines;
  try {
    bool abandoned;
    {
      std::lock_guard lock(shared.Mutex);
      abandoned = shared.Abandoned;
    }
    if (!abandoned) lines = ReadDizDescription(job.HostPath);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory();
    lines.clear();
  }
  std::lock_guard lock(shared.Mutex);
  job.Lines = std::move(lines);
  job.Done = true;
  shared.Finished.notify_all();
}

// The host path of a found entry's file: its directory, as the look-up
// resolved it (cached), and the host's spelling of the name.
std::string HostPathOfEntry(AreaReader& reader, const CatalogueEntry& entry) {
  CachedDirectory* parent = nullptr;
  std::string last;
  std::string pattern = reader.Area->FilePath + entry.Name;
  if (ResolveParent(*reader.Fs, pattern, parent, last) != kDosOk || !parent) return {};
  return JoinHostPath(parent->HostPath, entry.HostName);
}

std::shared_ptr<DizJob> StartJob(DizReadAhead& ahead, std::string hostPath) {
  auto job = std::make_shared<DizJob>();
  job->HostPath = std::move(hostPath);
  if (!ahead.Tasks) {
    ReadJob(*ahead.Shared, *job);
    return job;
  }
  SubmitTask(*ahead.Tasks, [shared = ahead.Shared, job] { ReadJob(*shared, *job); });
  return job;
}

// Reads events ahead into the window, each archive's reading started.
void Fill(DizReadAhead& ahead) {
  size_t most = ahead.Tasks ? kWindowEvents : 1;
  while (!ahead.ReaderDone && ahead.Window.size() < most && ahead.WindowBytes < kWindowBytes &&
         ahead.Reading < kArchivesInFlight) {
    CatalogueEvent event;
    if (!NextCatalogueEvent(*ahead.Reader, event)) {
      ahead.ReaderDone = true;
      break;
    }
    PendingEvent& pending = ahead.Window.emplace_back();
    pending.Event = event;
    pending.Tally = *event.Tally;
    pending.Line.assign(event.Line);
    size_t bytes = pending.Line.size();
    if (event.Kind == EventKind::Entry) {
      pending.Entry = *event.Entry;
      bytes += pending.Entry.Name.size() + pending.Entry.Description.size();
      if (TakesDizDescription(*ahead.Reader->Settings, pending.Entry)) {
        std::string hostPath = HostPathOfEntry(*ahead.Reader, pending.Entry);
        if (!hostPath.empty()) {
          pending.Diz = StartJob(ahead, std::move(hostPath));
          ++ahead.Reading;
        }
      }
    }
    ahead.WindowBytes += bytes;
  }
}

// Waits for the job; false when the run must stop first.
bool Await(DizShared& shared, const DizJob& job) {
  std::unique_lock lock(shared.Mutex);
  while (!job.Done) {
    if (RunMustStop()) return false;
    shared.Finished.wait_for(lock, std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

DizReadAhead::~DizReadAhead() {
  std::lock_guard lock(Shared->Mutex);
  Shared->Abandoned = true;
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
  if (ahead.Window.empty()) return false;
  PendingEvent& head = ahead.Window.front();
  if (head.Diz && !Await(*ahead.Shared, *head.Diz)) return false;
  event = head.Event;
  ahead.CurrentTally = head.Tally;
  event.Tally = &ahead.CurrentTally;
  ahead.WindowBytes -= head.Line.size();
  if (event.Kind == EventKind::Entry) {
    ahead.WindowBytes -= head.Entry.Name.size() + head.Entry.Description.size();
    ahead.Current = std::move(head.Entry);
    event.Entry = &ahead.Current;
    ahead.Continuations.clear();
    ahead.NextContinuation = 0;
    if (head.Diz) {
      --ahead.Reading;
      DescribeEntry(settings, *ahead.Reader->Area, ahead.Current, head.Diz->Lines,
                    event.ListingCut, ahead.Continuations);
    }
  } else {
    ahead.CurrentLine = std::move(head.Line);
    event.Line = ahead.CurrentLine;
    if (event.Entry) event.Entry = &ahead.Current;
  }
  ahead.Window.pop_front();
  return true;
}
