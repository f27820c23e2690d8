#pragma once
// A run that writes its listings into a temporary directory, with a download
// directory for the files that the entries name. The listings are committed
// and read back whole, so that tests compare the exact bytes written.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dir_cache.h"
#include "platform/output_file.h"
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
    run.settings.MakeNewFiles = makeNewFiles;
    run.settings.NewDays = 14;
    // Files of the 15th of January 1995 or earlier are old.
    run.settings.NewerThan = PackDosStamp(1995, 1, 15, 23, 59, 58);
    CreateOutputFile(run.fs, dir.At("ALLFILES.TXT"), run.outputs.AllFiles);
    if (makeNewFiles) {
      CreateOutputFile(run.fs, dir.At("NEWFILES.TXT"), run.outputs.NewFiles);
      run.outputs.NewFilesOpen = true;
    }
  }
  ~ListingFixture() {
    if (committed) return;
    AbandonOutputFile(run.outputs.AllFiles);
    if (run.outputs.NewFilesOpen) AbandonOutputFile(run.outputs.NewFiles);
  }
  ListingFixture(const ListingFixture&) = delete;
  ListingFixture& operator=(const ListingFixture&) = delete;

  // COUNTER_LENGTH as the configuration derives it.
  void SetCounterLength(uint8_t length) {
    run.settings.CounterLength = length;
    run.settings.DescriptionWidth = static_cast<uint8_t>(52 - length);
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
  void Changed() { ReleaseAllDirectories(run.fs.cache); }

  void Commit() {
    if (committed) return;
    committed = true;
    CommitOutputFile(run.outputs.AllFiles);
    if (run.outputs.NewFilesOpen) CommitOutputFile(run.outputs.NewFiles);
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
