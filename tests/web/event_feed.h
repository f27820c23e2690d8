/*
 * Stands in for the area reader: each call updates the feed's own state, wraps it in an event and
 * hands that to the sink at once. Set the sink first, then call Start, the entries and lines, and
 * End for each area. Events point into the feed rather than owning the data, so a sink that needs
 * an area, tally or entry later has to copy it. The free functions build entries to pass to Entry.
 */
#pragma once
// Catalogue events made by hand, in the order the area reader sends them,
// with the area's tally kept as the reader keeps it.

#include <functional>
#include <string>

#include "catalogue/catalogue_event.h"

struct EventFeed {
  // Calling an empty std::function throws, so this must be set before the first event.
  std::function<void(const CatalogueEvent&)> sink;
  FileArea area;
  int16_t number = 0;
  AreaTally tally;
  // A copy, so that the pointer in later following lines outlives the caller's temporary entry.
  CatalogueEntry last;
  bool hasLast = false;

  CatalogueEvent Event(EventKind kind) {
    CatalogueEvent event;
    event.Kind = kind;
    event.AreaNumber = number;
    event.Area = &area;
    event.Tally = &tally;
    return event;
  }
  void Start(int16_t areaNumber, const std::string& name, bool isCdRom = false) {
    number = areaNumber;
    // Assigned in place: pointers from earlier events now show the new area.
    area = FileArea{name, "C:\\LIST.BBS", "C:\\FILES\\", isCdRom};
    tally = AreaTally{};
    hasLast = false;
    sink(Event(EventKind::AreaStart));
  }
  void Entry(const CatalogueEntry& entry) {
    last = entry;
    hasLast = true;
    // The tally is brought up to date before the event goes out, so the sink sees totals that
    // include this entry.
    tally.AreaFiles += 1;
    // An offline entry counts as a file but adds no bytes. A found file of 2048 bytes raises
    // AreaFiles by 1 and AreaBytes by 2048.
    if (entry.Lookup != EntryLookup::Offline) tally.AreaBytes += entry.Size;
    if (entry.IsNew) {
      tally.NewFiles += 1;
      tally.NewBytes += entry.Size;
    }
    tally.LastEntryNew = entry.IsNew;
    CatalogueEvent event = Event(EventKind::Entry);
    event.Entry = &last;
    sink(event);
  }
  void Follow(FollowingKind kind, const std::string& line) {
    CatalogueEvent event = Event(EventKind::FollowingLine);
    event.Following = kind;
    // Null until the area has had its first entry, since Start clears hasLast.
    event.Entry = hasLast ? &last : nullptr;
    event.Line = line;
    // A following line counts as new or not by the entry it comes after.
    event.FollowsNew = tally.LastEntryNew;
    sink(event);
  }
  void Other(const std::string& line) {
    CatalogueEvent event = Event(EventKind::OtherLine);
    event.Line = line;
    sink(event);
  }
  // Leaves the tally as it is, so the sink can read the area's final totals from this event.
  void End() { sink(Event(EventKind::AreaEnd)); }
};

inline CatalogueEntry Found(const std::string& name, int64_t size, uint32_t stamp,
                            const std::string& description, bool isNew = false) {
  CatalogueEntry entry;
  entry.Name = name;
  entry.Lookup = EntryLookup::Found;
  entry.Size = size;
  entry.Stamp = stamp;
  entry.IsNew = isNew;
  entry.Description = description;
  return entry;
}

// Lookup, Size and Stamp keep the defaults of CatalogueEntry.
inline CatalogueEntry Offline(const std::string& name, const std::string& description) {
  CatalogueEntry entry;
  entry.Name = name;
  entry.Description = description;
  return entry;
}

// The size is given both as text and as a number, and nothing here checks that they agree; Stamp
// is left at its default.
inline CatalogueEntry Listed(const std::string& name, const std::string& sizeField, int64_t size,
                             const std::string& dateField, const std::string& description) {
  CatalogueEntry entry;
  entry.Name = name;
  entry.Lookup = EntryLookup::Listed;
  entry.Size = size;
  entry.SizeField = sizeField;
  entry.DateField = dateField;
  entry.Description = description;
  return entry;
}
