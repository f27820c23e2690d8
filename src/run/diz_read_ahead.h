#pragma once
// With DIZ_DESCRIPTIONS: an area's events handed out as the reader makes
// them, except that an entry listed without a description whose file is an
// archive carries the description packed in it, and its further lines come
// after it as "+" lines. The archives are read as tasks of the run's pool
// while the reader goes on ahead (a window of events, bounded in number,
// bytes and archives in flight); the events come out in file order, each
// waiting only for its own archive. Without a pool each archive is read in
// place, at its entry.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/area_reader.h"
#include "platform/task_pool.h"

// One archive to read; Lines and Done under DizShared's mutex.
struct DizJob {
  std::string HostPath;
  std::vector<std::string> Lines;
  bool Done = false;
};

// What the tasks share with the window; they hold it, so it outlives an
// area that ends before its tasks do.
struct DizShared {
  std::mutex Mutex;
  std::condition_variable Finished;
  bool Abandoned = false;  // the area is over: tasks not yet started read nothing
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
  std::deque<PendingEvent> Window;
  size_t WindowBytes = 0;
  size_t Reading = 0;  // archives in the window
  bool ReaderDone = false;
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
