#include "run/area_loop.h"

#include "areas/file_area_record.h"
#include "catalogue/area_reader.h"
#include "platform/record_file.h"
#include "run/console_display.h"
#include "run/skipped_areas.h"

void ProcessArea(FileSystem& fs, const ListSettings& settings, int16_t areaNumber,
                 const FileArea& area, CatalogueOutputs& outputs, RunTotals& totals) {
  AreaReader reader;
  OpenAreaReader(reader, fs, settings, areaNumber, area);
  CatalogueEvent event;
  while (NextCatalogueEvent(reader, event)) DeliverEvent(outputs, settings, event);
  AddToRunTotals(totals, reader.tally);
}

void ProcessAreas(const AreaList& areas, const ListSettings& settings, FileSystem& fs,
                  CatalogueOutputs& outputs, RunTotals& totals, AreaProgress progress,
                  SkippedAreas& skipped) {
  RecordFile records;
  OpenRecordFile(fs, settings.FileCfgPath, kFileAreaRecordSize, records);
  ShowProgressLabels(progress.console, progress.quiet);
  FileArea area;
  // An area selected many times is read from FILECFG.PRO once and listed
  // as often as it was selected.
  ForEachSelectedNumber(areas, [&](int16_t number, uint32_t count) {
    // A read failure ends the walk like a write failure: the run stops at it.
    if (CatalogueFailed(outputs) || Failed(fs.failure)) return;
    area = FileArea{};
    AreaSkipReason reason = ReadFileArea(fs, records, number, area);
    if (reason == AreaSkipReason::ReadFailed) return;
    if (reason == AreaSkipReason::None) {
      for (uint32_t copy = 0; copy < count && !CatalogueFailed(outputs) && !Failed(fs.failure);
           ++copy) {
        ShowAreaProgress(progress.console, progress.quiet, totals, progress.spinnerPosition,
                         number, area);
        ProcessArea(fs, settings, number, area, outputs, totals);
        ++skipped.listed;
        // An area's directories are not needed once it is done.
        ReleaseAreaDirectories(fs.cache);
      }
    } else {
      NoteSkippedArea(skipped, fs, number, reason, area,
                      reason == AreaSkipReason::NoRecord && SelectedByAll(areas, number));
    }
    // What the area used may now make room for the next ones.
    ReleaseAreaDirectories(fs.cache);
  });
  CloseRecordFile(records);
  EndProgressDisplay(progress.console);
}
