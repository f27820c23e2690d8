#pragma once
// With DIZ_DESCRIPTIONS: an area's events handed out as the reader makes
// them, except that an entry listed without a description whose file is an
// archive carries the description packed in it, and its further lines come
// after it as "+" lines. The archives are read as tasks of the run's pool
// while the reader goes on ahead (a window of events, bounded in number,
// bytes and archives in flight); the events come out in file order, each
// waiting only for its own archive. Without a pool each archive is read in
// place, at its entry.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/area_reader.h"
#include "platform/fd.h"
#include "platform/task_pool.h"

// One archive to read. Lines are the task's until Done, then the writer's.
struct DizJob {
  std::shared_ptr<const Fd> Directory;  // the area's download directory, or not open
  std::string Name;  // in Directory; when it is not open, the whole host path
  std::vector<std::string> Lines;
  std::atomic<bool> Done{false};
  bool Queued = false;  // the writer's: handed to the tasks, or read in place
  bool Taken = false;   // under DizShared's mutex: out of the queue, being read
};

// What the tasks share with the window; they hold it, so it outlives an
// area that ends before its tasks do. The archives wait in a queue of their
// own, read oldest first by a few tasks of the pool, which go before the
// read-ahead's stats (the writer waits for the archives) and each read
// archives until none is left, so that a worker is not woken for each.
struct DizShared {
  std::mutex Mutex;
  std::condition_variable Finished;
  std::deque<std::shared_ptr<DizJob>> Queue;
  size_t Runners = 0;  // tasks submitted that read from the queue until it is empty
  bool Abandoned = false;  // the area is over: what is queued is not read
  std::atomic<bool> Waiting{false};  // the writer waits for a job: tell it of each one done
};

// An event read ahead, with copies of what it points to.
struct PendingEvent {
  CatalogueEvent Event;
  CatalogueEntry Entry;  // Entry
  std::string Line;      // FollowingLine, OtherLine
  AreaTally Tally;
  std::shared_ptr<DizJob> Diz;  // an entry whose archive is read
};

struct DizReadAhead {
  AreaReader* Reader = nullptr;
  TaskPool* Tasks = nullptr;  // null: in place
  std::shared_ptr<DizShared> Shared = std::make_shared<DizShared>();
  // A ring, grown as needed: its slots' strings are used again.
  std::vector<PendingEvent> Window;
  size_t Head = 0, Count = 0;
  size_t WindowBytes = 0;
  size_t Reading = 0;  // archives in the window
  bool ReaderDone = false;
  std::vector<std::shared_ptr<DizJob>> Unqueued;  // handed to the tasks a batch at a time
  std::string DirectoryPath;  // of Directory
  std::shared_ptr<const Fd> Directory;
  // What the latest event handed out points to.
  CatalogueEntry Current;
  AreaTally CurrentTally;
  std::string CurrentLine;
  std::vector<std::string> Continuations;  // of the current entry's DIZ, still to come
  size_t NextContinuation = 0;

  DizReadAhead() = default;
  DizReadAhead(const DizReadAhead&) = delete;
  DizReadAhead& operator=(const DizReadAhead&) = delete;
  ~DizReadAhead();
};

// Starts handing out the events of an opened reader; `tasks` null: every
// archive read in place.
void StartDizReadAhead(DizReadAhead& ahead, AreaReader& reader, TaskPool* tasks);

// The next event, as NextCatalogueEvent gives them; false at the area's end,
// or when the run must stop while it waits for an archive.
bool NextDescribedEvent(DizReadAhead& ahead, CatalogueEvent& event);
