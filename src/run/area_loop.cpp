#include "run/area_loop.h"

#include "config/code_pages.h"

#include <memory>
#include <vector>

#include "areas/file_area_record.h"
#include "catalogue/area_reader.h"
#include "platform/record_file.h"
#include "platform/termination.h"
#include "run/area_read_ahead.h"
#include "run/console_display.h"
#include "run/diz_read_ahead.h"
#include "run/skipped_areas.h"

void ProcessArea(FileSystem& fs, const ListSettings& settings, int16_t areaNumber,
                 const FileArea& area, CatalogueOutputs& outputs, RunTotals& totals,
                 TaskPool* dizTasks) {
  AreaReader reader;
  OpenAreaReader(reader, fs, settings, areaNumber, area);
  CatalogueEvent event;
  // A stop (a signal, memory run out) is taken between events.
  if (settings.DizDescriptions) {
    DizReadAhead ahead;
    StartDizReadAhead(ahead, reader, dizTasks);
    while (!RunMustStop() && NextDescribedEvent(ahead, event)) DeliverEvent(outputs, event);
  } else {
    while (!RunMustStop() && NextCatalogueEvent(reader, event)) DeliverEvent(outputs, event);
  }
  AddToRunTotals(totals, reader.Tally);
}

namespace {

// Whether the area's listing file is one of the outputs; the message then.
bool ListingIsAnOutput(FileSystem& fs, int16_t number, const FileArea& area,
                       ListingGuard& guard) {
  if (!guard.Outputs) return false;
  std::string host = HostPathOf(fs, area.ListPath);
  if (host.empty()) return false;
  // A listing read ahead was stat'ed then.
  auto readAhead = fs.ReadAheadFiles.find(host);
  const RunFile* output = GuardedOutputOf(
      *guard.Outputs, host, readAhead != fs.ReadAheadFiles.end() ? &readAhead->second.Info : nullptr);
  if (!output) return false;
  guard.Clash = "tfile: cannot write " + output->What +
                ": it is the same file as the listing file of area " + std::to_string(number) +
                ", " + area.ListPath + "; nothing was changed.\n";
  return true;
}

}  // namespace

void ProcessAreas(const AreaList& areas, const ListSettings& settings, FileSystem& fs,
                  CatalogueOutputs& outputs, RunTotals& totals, AreaProgress progress,
                  SkippedAreas& skipped, ListingGuard& guard, TaskPool& tasks) {
  RecordFile records;
  OpenRecordFile(fs, settings.FileCfgPath, kFileAreaRecordSize, records);
  ShowProgressLabels(progress.Screen, progress.Quiet);
  // An area selected many times is read from FILECFG.PRO once and listed
  // as often as it was selected.
  std::vector<int16_t> numbers;
  std::vector<uint32_t> counts;
  ForEachSelectedNumber(areas, [&](int16_t number, uint32_t count) {
    numbers.push_back(number);
    counts.push_back(count);
  });
  // Joined on every way out, also when the walk stops early.
  std::unique_ptr<AreaReadAhead> readAhead;
  size_t threads = RunThreads();
  if (threads > 1 && fs.Cache.Enabled) {
    readAhead = std::make_unique<AreaReadAhead>();
    if (!StartAreaReadAhead(*readAhead, tasks, threads)) readAhead.reset();
  }
  FileArea area;
  for (size_t index = 0; index < numbers.size(); ++index) {
    // A read failure ends the walk like a write failure: the run stops at it.
    if (CatalogueFailed(outputs) || Failed(fs.Failure) || RunMustStop()) break;
    int16_t number = numbers[index];
    if (readAhead) {
      LookAhead(*readAhead, fs, records, numbers, index);
      AdoptAreaDirectory(*readAhead, fs, index);
    }
    area = FileArea{};
    AreaSkipReason reason = ReadFileArea(fs, records, number, area);
    if (reason == AreaSkipReason::ReadFailed) break;
    if (reason == AreaSkipReason::None && ListingIsAnOutput(fs, number, area, guard)) break;
    if (reason == AreaSkipReason::None) {
      area.Page = &AreaCodePage(settings, number);  // for the screen
      for (uint32_t copy = 0;
           copy < counts[index] && !CatalogueFailed(outputs) && !Failed(fs.Failure) &&
           !RunMustStop();
           ++copy) {
        ShowAreaProgress(progress.Screen, progress.Quiet, totals, progress.SpinnerPosition,
                         number, area);
        ProcessArea(fs, settings, number, area, outputs, totals, readAhead ? &tasks : nullptr);
        ++skipped.Listed;
        // An area's directories are not needed once it is done.
        ReleaseAreaDirectories(fs.Cache);
      }
    } else {
      NoteSkippedArea(skipped, fs, number, reason, area,
                      reason == AreaSkipReason::NoRecord && SelectedByAll(areas, number));
    }
    // What the area used may now make room for the next ones.
    ReleaseAreaDirectories(fs.Cache);
  }
  readAhead.reset();
  fs.ReadAheadFiles.clear();
  CloseRecordFile(records);
  EndProgressDisplay(progress.Screen);
}
