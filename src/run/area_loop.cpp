#include "run/area_loop.h"

#include "areas/file_area_record.h"
#include "listing/area_section.h"
#include "platform/record_file.h"
#include "run/console_display.h"

void ProcessAreas(Run& run) {
  RecordFile records;
  OpenRecordFile(run.fs, run.settings.FileCfgPath, kFileAreaRecordSize, records);
  ShowProgressLabels(run.console, run.settings.Quiet);
  FileArea area;
  for (int16_t number : run.areas.numbers) {
    if (ListingsFailed(run.outputs)) break;
    area.Name.clear();
    if (ReadFileArea(run.fs, records, number, area) == AreaSkipReason::None) {
      ShowAreaProgress(run.console, run.settings.Quiet, run.totals, run.spinnerPosition, number,
                       area);
      ProcessArea(run, number, area);
    }
    // An area's directories are not needed once it is done.
    ReleaseAreaDirectories(run.fs.cache);
  }
  CloseRecordFile(records);
  EndProgressDisplay(run.console);
}
