// The board check on real directories, with the catalogue events built by
// hand as the area reader would send them.

#include "check/board_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "areas/file_area_record.h"
#include "check/check_report.h"
#include "config/area_list.h"
#include "support/board.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

struct Listed {
  std::string name;
  EntryLookup lookup = EntryLookup::Found;
  int64_t size = 0;
  std::string hostName;  // Found: the host's spelling in the area's directory
};

// Drive C: in a temporary directory, the records of FILECFG.PRO and the
// events of the areas read.
struct CheckBoard {
  // The order of these members matters: drive takes root.path when it is built, and it stands
  // before fs so that the variable is set by the time the FileSystem is made. A test adds its
  // records, calls NoteRecords(), then Select(), then Read() for the areas it needs, and ends with
  // Lines() or FinishCheck().
  TempDir root;
  ScopedVariable drive{"TFILE_DRIVE_C", root.path};
  FileSystem fs;
  BoardCheck check;

  std::string At(const std::string& relative) const { return root.At(relative); }
  void File(const std::string& relative) { WriteFile(At(relative), "x"); }

  // A record whose download directory is C:\<directory>\, with its listing
  // file C:\LISTS\<n>.BBS made unless told otherwise.
  void Record(const std::string& directory, bool withListing = true, std::string name = "") {
    // Area numbers count from 1, so the first record gets 1 while the vector is still empty.
    std::string number = std::to_string(records.size() + 1);
    // An empty name becomes "Area n" here. A test that needs a record without a name has to clear
    // it in records afterwards.
    records.push_back({name.empty() ? "Area " + number : name, "C:\\LISTS\\" + number + ".BBS",
                       "C:\\" + directory + "\\"});
    if (withListing) File("lists/" + number + ".bbs");
  }
  // FILECFG.PRO written and read as a run reads it: every record as
  // stored, then the selected ones with their paths checked.
  void NoteRecords() {
    // The file and the notes are both made from records as they stand now, so a test must edit
    // them before this call.
    WriteFile(At("pb/filecfg.pro"), FileCfgBytes(records));
    check.FileCfgPath = "C:\\PB\\FILECFG.PRO";
    for (size_t i = 0; i < records.size(); ++i) {
      FileArea stored{records[i].name, records[i].listPath, records[i].filePath, false};
      // The index i is the record's place in the file, the area number is one higher: records[0]
      // is area 1.
      NoteBoardRecord(check, fs, static_cast<int16_t>(i + 1), stored);
    }
  }
  void Select(std::vector<int16_t> numbers) {
    PlanSelection(check, numbers);
    RecordFile file;
    // A failed ASSERT returns from Select() alone; the test that called it goes on.
    ASSERT_EQ(OpenRecordFile(fs, check.FileCfgPath, kFileAreaRecordSize, file), kDosOk);
    for (int16_t number : numbers) {
      FileArea area;
      AreaSkipReason reason = ReadFileArea(fs, file, number, area);
      // The last argument marks a missing record as expected. With INCLUDE ALL, number 7 on a
      // board of four records is such a case; with 7 given on its own the argument is false and
      // the area is reported.
      NoteSelectedArea(check, fs, number, area, reason,
                       reason == AreaSkipReason::NoRecord && SelectedByAll(selection, number));
    }
    CloseRecordFile(file);
  }
  // The events of one area: its start, its entries, its end.
  void Read(int16_t number, const std::vector<Listed>& entries) {
    // The area and its tally keep their default values; these tests identify the area to the check
    // by its number.
    FileArea area;
    AreaTally tally;
    CatalogueEvent event;
    event.AreaNumber = number;
    event.Area = &area;
    event.Tally = &tally;
    event.Kind = EventKind::AreaStart;
    CheckEvent(check, event);
    for (const Listed& listed : entries) {
      CatalogueEntry entry;
      entry.Name = listed.name;
      entry.Lookup = listed.lookup;
      entry.Size = listed.size;
      if (listed.lookup == EntryLookup::Found) entry.HostName = listed.hostName;
      event.Kind = EventKind::Entry;
      // The entry lives for this pass of the loop, so the event may point to it only until
      // CheckEvent returns.
      event.Entry = &entry;
      CheckEvent(check, event);
    }
    event.Kind = EventKind::AreaEnd;
    // The last entry is out of scope by now, so the pointer is cleared before the event is sent
    // again.
    event.Entry = nullptr;
    CheckEvent(check, event);
    CheckAreaDone(check, fs, number);
  }
  std::string Lines() {
    CheckReport report = FinishCheck(check, fs);
    std::string text = ReportText(report);
    // Cuts off the summary, so that the tests compare the findings alone. Searching from the end
    // finds the last "Summary:" in the text.
    return text.substr(0, text.rfind("Summary:"));
  }

  std::vector<AreaRecordSpec> records;
  AreaList selection;  // for the numbers INCLUDE ALL selects
};

TEST(BoardCheck, ListedFilesOfflineAndUnderNamesDosCannotHold) {
  CheckBoard board;
  board.File("games/game.zip");
  board.File("games/longfilename.zip");
  board.File("games/two.dots.zip");
  board.File("games/a+b.zip");
  board.Record("GAMES");
  board.NoteRecords();
  board.Select({1});
  // Every file on disk is listed, so nothing is unlisted. VERYLONGNAME.ZIP is too long for DOS as
  // well, but it has no host file whose name could be judged, and so it is reported as offline
  // only.
  board.Read(1, {{"GAME.ZIP", EntryLookup::Found, 1, "game.zip"},
                 {"GONE.ZIP", EntryLookup::Offline, 0, ""},
                 {"LONGFILENAME.ZIP", EntryLookup::Found, 1, "longfilename.zip"},
                 {"VERYLONGNAME.ZIP", EntryLookup::Offline, 0, ""},
                 {"TWO.DOTS.ZIP", EntryLookup::Found, 1, "two.dots.zip"},
                 {"A+B.ZIP", EntryLookup::Found, 1, "a+b.zip"}});
  std::string games = board.At("games");
  // The offline findings come before the not-dos ones, each kind in the order of the listing. A
  // missing file is shown with the listed spelling behind the host directory, a found one with its
  // host name.
  EXPECT_EQ(board.Lines(),
            "offline area 1: GONE.ZIP (" + games + "/GONE.ZIP): listed, not on disk\n"
            "offline area 1: VERYLONGNAME.ZIP (" + games + "/VERYLONGNAME.ZIP): listed, not on "
            "disk\n"
            "not-dos area 1: LONGFILENAME.ZIP (" + games + "/longfilename.zip): the host name "
            "longfilename.zip is no DOS name: longer than 8 characters before the dot\n"
            "not-dos area 1: TWO.DOTS.ZIP (" + games + "/two.dots.zip): the host name "
            "two.dots.zip is no DOS name: more than one dot\n"
            "not-dos area 1: A+B.ZIP (" + games + "/a+b.zip): the host name a+b.zip is no "
            "DOS name: the character +\n");
}

// Names count by their folded form, from every area whose directory is the
// same host directory, selected or not; listing files, dot names and
// directories are never unlisted.
TEST(BoardCheck, UnlistedFilesOfADirectoryThatAreasShare) {
  CheckBoard board;
  for (const char* name : {"shared/A.ZIP", "shared/b.zip", "shared/c.zip", "shared/.hidden",
                           "shared/stray.zip", "shared/d.zip", "other/e.zip"})
    board.File(name);
  MakeDirectories(board.At("shared/subdir"));
  // This is the listing file of area 4, whose record is pointed at it below; it lies among the
  // downloads and must not be reported.
  WriteFile(board.At("shared/files.bbs"), "");
  board.Record("SHARED");
  board.Record("SHARED");
  board.Record("OTHER");
  board.Record("SHARED", false);  // not selected, but its names count
  board.records[3].listPath = "C:\\SHARED\\FILES.BBS";
  board.NoteRecords();
  board.Select({1, 2, 3});
  // Area 4 is not selected but has the directory of areas 1 and 2, so its listing has to be read
  // for its names too. Area 3 has a directory of its own and brings in no other area.
  EXPECT_EQ(SharingAreas(board.check), std::vector<int16_t>{4});
  board.Read(1, {{"a.zip", EntryLookup::Found, 1, "A.ZIP"}});
  board.Read(2, {{"B.ZIP", EntryLookup::Found, 1, "b.zip"}});
  board.Read(3, {{"E.ZIP", EntryLookup::Found, 1, "e.zip"},
                 {"C.ZIP", EntryLookup::Offline, 0, ""}});  // C.ZIP of another directory
  board.Read(4, {{"D.ZIP", EntryLookup::Found, 1, "d.zip"}});
  std::string shared = board.At("shared");
  // A.ZIP, b.zip and d.zip are covered by areas 1, 2 and 4, which leaves c.zip and stray.zip. The
  // C.ZIP of area 3 belongs to another directory: it does not cover shared/c.zip and is itself
  // offline. Area 4 is not named among the sharing areas, as it was not selected.
  EXPECT_EQ(board.Lines(),
            "unlisted area 1: C.ZIP (" + shared + "/c.zip): on disk, in no listing of its "
            "directory (also area 2)\n"
            "unlisted area 1: STRAY.ZIP (" + shared + "/stray.zip): on disk, in no listing of "
            "its directory (also area 2)\n"
            "offline area 3: C.ZIP (" + board.At("other") + "/C.ZIP): listed, not on disk\n");
}

TEST(BoardCheck, CaseTwinsSayWhichNameDosReaches) {
  CheckBoard board;
  // Needs a host file system that tells capitals apart; otherwise these five names would be two
  // files.
  for (const char* name : {"files/GAME.ZIP", "files/game.zip", "files/Foo.txt", "files/foo.TXT",
                           "files/fOO.txt"})
    board.File(name);
  board.Record("FILES");
  board.NoteRecords();
  board.Select({1});
  board.Read(1, {{"GAME.ZIP", EntryLookup::Found, 1, "GAME.ZIP"},
                 {"FOO.TXT", EntryLookup::Found, 1, "Foo.txt"}});
  std::string files = board.At("files");
  // The exact capitals when the host has them, else the first name in byte order.
  EXPECT_EQ(board.Lines(),
            "case-twins area 1: FOO.TXT (" + files + "/Foo.txt): host names Foo.txt, fOO.txt, "
            "foo.TXT differ only in case; DOS reaches Foo.txt\n"
            "case-twins area 1: GAME.ZIP (" + files + "/GAME.ZIP): host names GAME.ZIP, "
            "game.zip differ only in case; DOS reaches GAME.ZIP\n");
}

TEST(BoardCheck, DuplicatesInOneAreaAndAcrossAreas) {
  CheckBoard board;
  for (const char* name : {"one/same.zip", "one/twice.zip", "two/SAME.ZIP", "two/other.zip",
                           "three/other.zip"})
    board.File(name);
  board.Record("ONE");
  board.Record("TWO");
  board.Record("THREE");
  board.NoteRecords();
  board.Select({1, 2, 3});
  // The sizes reported are those of the events: on disk File() makes each of these files one byte
  // long.
  board.Read(1, {{"SAME.ZIP", EntryLookup::Found, 5220, "same.zip"},
                 {"TWICE.ZIP", EntryLookup::Found, 10, "twice.zip"},
                 {"twice.zip", EntryLookup::Found, 10, "twice.zip"}});
  board.Read(2, {{"SAME.ZIP", EntryLookup::Found, 5220, "SAME.ZIP"},
                 {"OTHER.ZIP", EntryLookup::Found, 100, "other.zip"}});
  board.Read(3, {{"OTHER.ZIP", EntryLookup::Found, 200, "other.zip"},
                 {"SAME.ZIP", EntryLookup::Offline, 0, ""}});
  // Both copies of SAME.ZIP on disk have 5220 bytes, but with a third one offline no verdict on
  // the sizes is given. TWICE.ZIP is counted twice although the capitals differ, and names no
  // further area because both lines are in area 1.
  EXPECT_EQ(board.Lines(),
            "duplicate area 1: SAME.ZIP (" + board.At("one/same.zip") + "): listed 3 times: "
            "area 1 5220 bytes, area 2 5220 bytes, area 3 offline (also areas 2-3)\n"
            "duplicate area 1: TWICE.ZIP (" + board.At("one/twice.zip") + "): listed 2 times: "
            "area 1 10 bytes, area 1 10 bytes; the same size, likely the same file\n"
            "duplicate area 2: OTHER.ZIP (" + board.At("two/other.zip") + "): listed 2 times: "
            "area 2 100 bytes, area 3 200 bytes; the sizes differ (also area 3)\n"
            "offline area 3: SAME.ZIP (" + board.At("three") + "/SAME.ZIP): listed, not on disk\n");
}

// Every reason of the shared table; the numbers that INCLUDE ALL selects
// past the last record are expected, a number given on its own is not.
TEST(BoardCheck, SkippedAreasAndWhy) {
  // Of the records made below, 1 is in order, 2 has no name, 3 no listing file and 4 no download
  // directory; there is no record 7. The pair 10000 and 10001 tests the edge of what INCLUDE ALL
  // covers: the first is passed over in silence, the second is reported.
  const struct {
    bool includesAll;
    std::vector<int16_t> numbers;
    std::string lines;  // with @ for the temporary directory
  } cases[] = {
      {false, {0, 1, 2, 3, 4, 7},
       "skipped area 0: C:\\PB\\FILECFG.PRO (@/pb/filecfg.pro): the area number is 0 or below\n"
       "skipped area 2: C:\\PB\\FILECFG.PRO (@/pb/filecfg.pro): the record's name is empty\n"
       "skipped area 3: C:\\LISTS\\3.BBS (@/lists/3.BBS): its listing file is missing\n"
       "skipped area 4: C:\\GONE\\ (@/GONE): its download directory is missing\n"
       "skipped area 7: C:\\PB\\FILECFG.PRO (@/pb/filecfg.pro): FILECFG.PRO has no record of "
       "this number\n"},
      {true, {1, 7, 10000}, ""},
      {true, {1, 10001}, "skipped area 10001: C:\\PB\\FILECFG.PRO (@/pb/filecfg.pro): "
                         "FILECFG.PRO has no record of this number\n"},
  };
  for (const auto& c : cases) {
    CheckBoard board;
    MakeDirectories(board.At("files"));
    if (c.includesAll) IncludeAreas(board.selection, "ALL");
    board.Record("FILES");
    board.Record("FILES", true, "");
    // Record() has put "Area 2" in place of the empty name, so it is emptied here, before
    // NoteRecords() writes the file.
    board.records[1].name.clear();
    board.Record("FILES", false);
    board.Record("GONE");
    board.NoteRecords();
    board.Select(c.numbers);
    // Area 1 is in each list of numbers. Its directory is empty and so is its listing, so it adds
    // no finding.
    board.Read(1, {});
    std::string expected = c.lines;
    // The directory is made anew for each case, after the table, so its path can only be filled in
    // here.
    for (size_t at; (at = expected.find('@')) != std::string::npos;)
      expected.replace(at, 1, board.root.path);
    EXPECT_EQ(board.Lines(), expected) << c.lines;
  }
}

TEST(BoardCheck, PathTwinsNameTheHostDirectoryUsed) {
  CheckBoard board;
  // Both Files and files match C:\BBS\FILES, but utils exists under files alone. As Files is the
  // one used, area 2 does not reach it.
  MakeDirectories(board.At("bbs/Files/games"));
  MakeDirectories(board.At("bbs/files/games"));
  MakeDirectories(board.At("bbs/files/utils"));
  board.Record("BBS\\FILES\\GAMES");
  board.Record("BBS\\FILES\\UTILS");
  board.NoteRecords();
  board.Select({1, 2});
  // Area 2's directory is missing behind the directory used, but its path
  // has the same twins.
  EXPECT_EQ(board.Lines(),
            "path-twins area 1: C:\\BBS\\FILES (" + board.At("bbs/Files") + "): host "
            "directories Files, files match it by case; Files is used (also area 2)\n"
            "skipped area 2: C:\\BBS\\FILES\\UTILS\\ (" + board.At("bbs/Files/UTILS") + "): its "
            "download directory is missing\n");
}

// Findings stand under the first area they concern, in list order; an area
// listed twice is checked once.
TEST(BoardCheck, FindingsAreGroupedByAreaInListOrder) {
  CheckBoard board;
  board.File("one/x.zip");
  board.File("two/y.zip");
  board.Record("ONE");
  board.Record("TWO");
  board.NoteRecords();
  // Area 1 is selected and read twice on purpose. Its GONE.ZIP must neither be counted twice nor
  // be taken for a duplicate.
  board.Select({1, 1, 2});
  board.Read(1, {{"GONE.ZIP", EntryLookup::Offline, 0, ""}});
  board.Read(1, {{"GONE.ZIP", EntryLookup::Offline, 0, ""}});
  board.Read(2, {{"LOST.ZIP", EntryLookup::Offline, 0, ""}});
  // Takes the report itself instead of Lines(), as kinds, areas and counts are compared here and
  // not the wording.
  CheckReport report = FinishCheck(board.check, board.fs);
  std::vector<std::pair<std::string, int16_t>> seen;
  for (const Finding& finding : report.Findings)
    seen.emplace_back(FindingKindName(finding.Kind), finding.Areas.front());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int16_t>>{
                      {"offline", 1}, {"unlisted", 1}, {"offline", 2}, {"unlisted", 2}}));
  // Two of each kind: GONE.ZIP and LOST.ZIP are offline, x.zip and y.zip unlisted. A second count
  // of area 1 would give three.
  EXPECT_EQ(report.Counts[static_cast<size_t>(FindingKind::Offline)], 2u);
  EXPECT_EQ(report.Counts[static_cast<size_t>(FindingKind::Unlisted)], 2u);
}

TEST(BoardCheck, AnUnreadableDirectoryIsAnError) {
  CheckBoard board;
  board.Record("FILES");
  MakeDirectories(board.At("files"));
  board.NoteRecords();
  board.Select({1});
  // Gone while the area is read: the check cannot be made.
  ASSERT_EQ(rmdir(board.At("files").c_str()), 0);
  // Drops what the FileSystem has cached, so that the check has to go to the disk and meets the
  // missing directory.
  ReleaseAllDirectories(board.fs.Cache);
  board.Read(1, {});
  CheckReport report = FinishCheck(board.check, board.fs);
  // The failure goes into Errors, apart from the findings, with the DOS path, the host path and
  // the system's own message.
  EXPECT_EQ(report.Errors, std::vector<std::string>{"cannot read the download directory "
                                                    "C:\\FILES\\ (" + board.At("files") +
                                                    "): No such file or directory"});
}

}  // namespace
