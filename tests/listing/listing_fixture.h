#pragma once
// A run that writes its listings into a temporary directory, with a download
// directory for the files that the entries name. The listings are committed
// and read back whole, so that tests compare the exact bytes written.

#include <cstdint>
#include <string>
#include <string_view>

#include "areas/file_area.h"
#include "catalogue/area_reader.h"
#include "catalogue/entry_facts.h"
#include "listing/listing_documents.h"
#include "platform/clock.h"
#include "platform/dir_cache.h"
#include "platform/output_file.h"
#include "run/area_loop.h"
#include "run/catalogue_outputs.h"
#include "run/console_display.h"
#include "run/run.h"
#include "support/board.h"
#include "support/temp_dir.h"

struct ListingFixture {
  TempDir dir;
  Run run;
  std::string filePath;  // the download directory as an area names it, ending in "\"
  bool committed = false;

  explicit ListingFixture(bool makeNewFiles = true) {
    MakeDirectories(dir.At("files"));
    filePath = dir.At("files") + "\\";
    run.Settings.MakeNewFiles = makeNewFiles;
    run.Settings.NewDays = 14;
    // Files of the 15th of January 1995 or earlier are old.
    run.Settings.NewerThan = PackDosStamp(1995, 1, 15, 23, 59, 58);
    CreateOutputFile(run.Fs, dir.At("ALLFILES.TXT"), run.Listings.Outputs.AllFiles);
    if (makeNewFiles) {
      CreateOutputFile(run.Fs, dir.At("NEWFILES.TXT"), run.Listings.Outputs.NewFiles);
      run.Listings.Outputs.NewFilesOpen = true;
    }
  }
  ~ListingFixture() {
    if (committed) return;
    AbandonOutputFile(run.Listings.Outputs.AllFiles);
    if (run.Listings.Outputs.NewFilesOpen) AbandonOutputFile(run.Listings.Outputs.NewFiles);
  }
  ListingFixture(const ListingFixture&) = delete;
  ListingFixture& operator=(const ListingFixture&) = delete;

  // COUNTER_LENGTH as the configuration derives it.
  void SetCounterLength(uint8_t length) {
    run.Settings.CounterLength = length;
    run.Settings.DescriptionWidth = static_cast<uint8_t>(52 - length);
  }

  // A file in the download directory, dated at noon.
  void AddFile(const std::string& name, uint64_t size, int year, int month, int day) {
    MakeDownloadFile(dir.At("files/" + name), size, LocalMoment(year, month, day));
    Changed();
  }
  // A text file (area listing, header, footer) under the temporary directory.
  void AddText(const std::string& relative, std::string_view bytes) {
    WriteFile(dir.At(relative), bytes);
    Changed();
  }
  // The run keeps the directories it has read; after a change on disk they
  // are read anew.
  void Changed() { ReleaseAllDirectories(run.Fs.Cache); }

  void Commit() {
    if (committed) return;
    committed = true;
    CommitOutputFile(run.Listings.Outputs.AllFiles);
    if (run.Listings.Outputs.NewFilesOpen) CommitOutputFile(run.Listings.Outputs.NewFiles);
  }
  std::string AllFiles() {
    Commit();
    return ReadFile(dir.At("ALLFILES.TXT"));
  }
  std::string NewFiles() {
    Commit();
    return ReadFile(dir.At("NEWFILES.TXT"));
  }
};

// The steps of a run on the fixture's board, each as the run makes it: the
// board is read into events and the events written as listing lines.

inline CatalogueOutputs Outputs(Run& run) {
  CatalogueOutputs outputs;
  outputs.Listings = &run.Listings;
  outputs.Forms.push_back(
      ListingsForm(run.Listings, run.Settings, run.Totals, run.Frame, run.Moment));
  return outputs;
}

inline void ProcessArea(Run& run, int16_t areaNumber, const FileArea& area) {
  CatalogueOutputs outputs = Outputs(run);
  ProcessArea(run.Fs, run.Settings, areaNumber, area, outputs, run.Totals);
}

inline FileArea AreaOf(std::string_view name, std::string_view filePath, bool isCdRom) {
  FileArea area;
  area.Name = name;
  area.FilePath = filePath;
  area.IsCdRom = isCdRom;
  return area;
}

// One line of an area listing, in an area whose state so far is the tally.
inline void ClassifyListingLine(Run& run, std::string_view line, std::string_view filePath,
                                bool isCdRom, int16_t areaNumber, std::string_view areaName,
                                AreaTally& tally) {
  FileArea area = AreaOf(areaName, filePath, isCdRom);
  AreaReader reader;
  OpenAreaReader(reader, run.Fs, run.Settings, areaNumber, area);
  reader.Tally = tally;
  CatalogueEvent event;
  CatalogueOutputs outputs = Outputs(run);
  if (EventOfListingLine(reader, line, event)) DeliverEvent(outputs, event);
  tally = reader.Tally;
}

// A line taken as a file entry, whatever its first character.
inline void WriteFileEntry(Run& run, std::string_view line, std::string_view filePath,
                           bool isCdRom, int16_t areaNumber, std::string_view areaName,
                           AreaTally& tally) {
  FileArea area = AreaOf(areaName, filePath, isCdRom);
  CatalogueEntry entry;
  ReadEntryFacts(run.Fs, run.Settings, area, line, entry, tally);
  CatalogueEvent event;
  event.Kind = EventKind::Entry;
  event.AreaNumber = areaNumber;
  event.Area = &area;
  event.Entry = &entry;
  event.Tally = &tally;
  WriteListingEvent(run.Listings, run.Settings, event);
}

inline void WriteListingPreamble(Run& run) {
  run.Frame = ReadFrameText(run.Fs, run.Settings);
  CatalogueOutputs outputs = Outputs(run);
  BeginCatalogue(outputs, run.Settings, run.Now, run.Frame, nullptr);
}

inline void WriteListingSummary(Run& run) {
  run.Frame = ReadFrameText(run.Fs, run.Settings);
  ClearProgressRows(run.Screen);
  CatalogueOutputs outputs = Outputs(run);
  EndCatalogue(outputs);
  ShowSummaryLine(run.Screen, 8, AllFilesSummaryLine(run.Totals));
  if (run.Settings.MakeNewFiles) ShowSummaryLine(run.Screen, 9, NewFilesSummaryLine(run.Totals));
}

// The six lines of an area header box for a name shorter than 54
// characters: (54 - length) div 2 blanks before it, blanks after it up to 55.
inline std::string AreaBox(int areaNumber, std::string_view name) {
  std::string border(76, '\xCD');
  size_t before = (54 - name.size()) / 2;
  std::string field = std::string(before, ' ') + std::string(name) +
                      std::string(55 - before - name.size(), ' ');
  return CrLf({"", "\xC9" + border + "\xBB",
               "\xBA -==\xF0\xF0\xF0==- " + field + "-==\xF0\xF0\xF0==- \xBA",
               "\xC8" + border + "\xBC", "Areanumber: " + std::to_string(areaNumber), ""});
}
