// DIZ_DESCRIPTIONS end to end: archives made by the tools uploads come
// from, listed without descriptions, and the real tfile's listings, UTF-8
// copy, site and JSON catalogue.

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "run/board_fixture.h"

namespace {

// The day before the boards' today: every file is new (NEWDAYS 7).
const std::string kDate = "19-05-24";

// One file of area 1, kept by Add so that Entries can rebuild the lines expected for it. An empty
// `description` means the entry stays bare even with DIZ_DESCRIPTIONS. When `listed` is set,
// `description` must repeat it, since Entries shows the same text with and without the switch.
struct Packed {
  std::string name;                      // in the listing and on disk
  std::string listed;                    // the listing line's description
  std::vector<std::string> description;  // what the listings show: first line, "+" lines
};

// A SAUCE record after the DOS end of file, as ANSI editors save one.
std::string Sauce() {
  // The 42 characters of text are padded to 128, so with the ^Z in front the tail is 129 bytes
  // long. ANSI.ZIP expects none of it in its description.
  std::string record = "SAUCE00" + std::string("Title") + std::string(30, ' ');
  record.resize(128, ' ');
  return "\x1a" + record;
}

void DateFile(const std::string& path) {
  time_t moment = LocalMoment(2024, 5, 19);
  utimbuf times{moment, moment};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// The size column of a file found on disk, dated kDate.
std::string SizeColumn(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  char column[32];
  // Whole kilobytes, rounded down: 5,220 bytes show as 5K. The column is 5 + 1 + 1 + 8 + 1 = 16
  // characters wide, which after a name padded to 12 puts the description at offset 28.
  std::snprintf(column, sizeof column, "%5lldK %s ", static_cast<long long>(status.st_size / 1024),
                kDate.c_str());
  return column;
}

// The board of the first two tests: area 1 holds one file per case, areas 2 and 3 one archive
// each. The constructor makes files and listings but leaves DIZ_DESCRIPTIONS out of `config`; a
// test adds that line last, so that pop_back takes it off again.
struct DizBoard : Board {
  std::vector<Packed> files;

  DizBoard() {
    Area("Archives", "ARCH.LST", "ARCH");
    Area("Russian", "RUS.LST", "RUS");
    Area("Disc", "DISC.LST", "DISC", 1);  // a CD-ROM, looked up on disk
    config.insert(config.end(),
                  {"NEWFILES NEWFILES.TXT", "NEWDAYS 7", "UTF8_ALLFILES all.utf8", "HTML_DIR Web",
                   "JSON_CATALOGUE catalogue.json", "CODEPAGE 866 2", "CDROM_RA_COMPATIBLE",
                   "INCLUDE 1-3"});
    MakeDirectories(OnC("bbs/Files/Arch"));
    MakeDirectories(OnC("bbs/Files/Rus"));
    MakeDirectories(OnC("bbs/Files/Disc"));
    // Written without Add, because `files` and Entries describe area 1 only. The listing holds the
    // bare name, so a description can come only from the DIZ.
    WriteFile(OnC("bbs/Files/Disc/disc.zip"),
              ReadFile(PythonZip(dir, "disc.zip",
                                 {{"FILE_ID.DIZ", "On the disc\r\nread from it"}})));
    DateFile(OnC("bbs/Files/Disc/disc.zip"));
    Listing("bbs/lists/disc.lst", CrLf({"DISC.ZIP"}));
    const std::string dizName = "FILE_ID.DIZ";
    // The expected text loses the blanks before the first line and the empty lines at the end, but
    // keeps the empty line in the middle and the two spaces before "two players".
    Add("GAME.ZIP",
        PythonZip(dir, "game.zip",
                  {{"GAME.EXE", "MZ"},
                   {dizName,
                    "  Space Game v1.0\r\nShoot the aliens\r\n"
                    "\r\n  two players\r\n\r\n\r\n"}}),
        {"Space Game v1.0", "Shoot the aliens", "", "  two players"});
    Add("SEVEN.7Z",
        SevenZip(dir, "seven.7z", {{"README.TXT", "r"}, {"file_id.diz", "Seven zipped\r\n"}}, "7z"),
        {"Seven zipped"});
    Add("TAPE.TGZ",
        TarGz(dir, "tape.tgz", {{"Tape.Exe", "MZ"}, {"File_Id.Diz", "Taped\nin Unix lines\n"}}),
        {"Taped", "in Unix lines"});
    Add("SDI.ZIP", PythonZip(dir, "sdi.zip", {{"DESC.SDI", "Only an SDI"}}), {"Only an SDI"});
    // The colour sequences disappear, while ESC [5C, which moves the cursor five columns right,
    // becomes five spaces.
    Add("ANSI.ZIP",
        PythonZip(dir, "ansi.zip",
                  {{dizName, "\x1b[1;33mBright\x1b[0m title\r\n\x1b[5Cindented\r\n" + Sauce()}}),
        {"Bright title", "     indented"});
    Add("LOCKED.ZIP", SevenZip(dir, "locked.zip", {{dizName, "Secret\r\n"}}, "zip", "-psecret"),
        {});
    // Stored members are not compressed, so the archive is longer than its 20,000 bytes of text
    // and the first 10,000 end inside the member. The directory that a ZIP keeps at its end is
    // lost as well.
    std::string whole =
        ReadFile(PythonZip(dir, "whole.zip", {{dizName, std::string(20000, 'c')}}, "--stored"));
    WriteFile(dir.At("cut.zip"), whole.substr(0, 10000));
    Add("CUT.ZIP", dir.At("cut.zip"), {});
    Add("MANY.ZIP", PythonZip(dir, "many.zip", {}, "--many 20000"), {});
    // 1 << 20 is 1,048,576 bytes of DIZ text; the entry is expected without a description, not
    // with a shortened one.
    Add("BOMB.ZIP", PythonZip(dir, "bomb.zip", {{dizName, std::string(1 << 20, 'A')}}), {});
    // The sysop's own description in the listing wins over the DIZ in the archive.
    Add("KEPT.ZIP", PythonZip(dir, "kept.zip", {{dizName, "Not this one"}}),
        {"Described by the sysop"}, "Described by the sysop");
    WriteFile(dir.At("notes.txt"), "Plain text, no archive\r\n");
    Add("NOTES.TXT", dir.At("notes.txt"), {});
    // "Игра" / "для двоих" in CP866.
    WriteFile(OnC("bbs/Files/Rus/igra.zip"),
              ReadFile(PythonZip(dir, "igra.zip",
                                 {{dizName,
                                   "\x88\xa3\xe0\xa0\r\n"
                                   "\xa4\xab\xef \xa4\xa2\xae\xa8\xe5\r\n"}})));
    DateFile(OnC("bbs/Files/Rus/igra.zip"));
    Lines listing;
    // `files` must be complete by now, as each Add call gives one entry of the listing, in the
    // order of the calls. GAME.ZIP has no description there yet is followed by a "+" line, which
    // checks that the DIZ goes in between the two.
    for (const Packed& file : files) {
      listing.push_back(file.listed.empty() ? file.name : file.name + " " + file.listed);
      if (file.name == "GAME.ZIP") listing.push_back("+ Sysop: tested on a 386");
    }
    listing.push_back("GONE.ZIP");
    Listing("bbs/lists/arch.lst", CrLf(listing));
    Listing("bbs/lists/rus.lst", CrLf({"IGRA.ZIP"}));
  }

  // Copies the file at host path `made` into area 1 under its listed name and notes what the
  // listings should show for it. The date is set after the copy, since writing a file renews its
  // modification time and SizeColumn expects kDate.
  void Add(const std::string& name, const std::string& made, std::vector<std::string> description,
           const std::string& listed = "") {
    std::string path = OnC("bbs/Files/Arch/" + name);
    WriteFile(path, ReadFile(made));
    DateFile(path);
    files.push_back({name, listed, std::move(description)});
  }
  RunResult RunWith(const std::map<std::string, std::string>& extra = {}) {
    Write();
    std::map<std::string, std::string> environment = {{"TFILE_DRIVE_C", dir.At("c")},
                                                      {"SOURCE_DATE_EPOCH", today},
                                                      {"LANG", "C"},
                                                      {"LC_ALL", "C"}};
    // insert keeps entries that are already there: `extra` can add TFILE_THREADS but cannot
    // replace LANG.
    environment.insert(extra.begin(), extra.end());
    return RunTfile(dir.path, arguments, environment);
  }
  // The lines of area 1's entries, as both listings hold them.
  Lines Entries(bool withDiz) const {
    Lines lines;
    for (const Packed& file : files) {
      std::vector<std::string> shown = file.description;
      // Without the switch only a sysop's text is left: KEPT.ZIP keeps its description, GAME.ZIP
      // has none on its first line.
      if (!withDiz) shown = file.listed.empty() ? std::vector<std::string>{} : shown;
      // Names must have at most 12 characters, or the unsigned subtraction wraps round. "SEVEN.7Z"
      // has 8 and gets 4 spaces.
      std::string name = file.name + std::string(12 - file.name.size(), ' ');
      lines.push_back(name + SizeColumn(OnC("bbs/Files/Arch/" + file.name)) +
                      (shown.empty() ? "" : shown.front()));
      for (size_t i = 1; i < shown.size(); ++i) lines.push_back(kIndent + shown[i]);
      if (file.name == "GAME.ZIP") lines.push_back(kIndent + " Sysop: tested on a 386");
    }
    return lines;
  }
};

TEST(DizDescriptions, EveryFormCarriesTheDescriptionsOfTheArchives) {
  DizBoard board;
  board.config.push_back("DIZ_DESCRIPTIONS");
  RunResult result = board.RunWith();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");

  Lines gone = {"GONE.ZIP       *OFFLINE*    "};
  std::string igra =
      "IGRA.ZIP    " + SizeColumn(board.OnC("bbs/Files/Rus/igra.zip")) + "\x88\xa3\xe0\xa0";
  std::string igraMore = kIndent + "\xa4\xab\xef \xa4\xa2\xae\xa8\xe5";
  std::string all = board.Read("ALLFILES.TXT");
  std::string fresh = board.Read("NEWFILES.TXT");
  for (const std::string* listing : {&all, &fresh}) {
    // Built anew for each listing, as GONE.ZIP has no file and so no date that could make it new:
    // it belongs to the all-files listing only.
    Lines area1 = board.Entries(true);
    if (listing == &all) area1.push_back(gone.front());
    std::string section = CrLf(area1);
    // The box, the entries and the closing empty line are searched as one run of bytes, so an
    // extra or missing line at any entry fails here.
    EXPECT_NE(listing->find(CrLf(Box(1, "Archives")) + section + "\r\n"), std::string::npos)
        << *listing;
    EXPECT_NE(listing->find("\r\n" + igra + "\r\n" + igraMore + "\r\n\r\n"), std::string::npos)
        << *listing;
  }

  // A CD-ROM area's file is never new: its DIZ is in the all-files listing only.
  std::string disc = "DISC.ZIP    " + SizeColumn(board.OnC("bbs/Files/Disc/disc.zip")) +
                     "On the disc\r\n" + kIndent + "read from it\r\n\r\n";
  EXPECT_NE(all.find(disc), std::string::npos) << all;
  EXPECT_EQ(fresh.find("On the disc"), std::string::npos) << fresh;

  // The copy translates each area's lines from its code page.
  std::string copy = board.Read("all.utf8");
  EXPECT_NE(copy.find("Space Game v1.0\n" + kIndent + "Shoot the aliens\n"), std::string::npos);
  EXPECT_NE(copy.find("Игра\n" + kIndent + "для двоих\n"), std::string::npos) << copy;

  std::string json = board.Read("catalogue.json");
  // In the catalogue the lines of a description are joined by escaped line feeds and lose their
  // leading spaces; the sysop's "+" line comes after those of the DIZ. The quotes around each text
  // make it match whole.
  for (const char* description :
       {"Space Game v1.0\\nShoot the aliens\\n\\ntwo players\\nSysop: tested on a 386",
        "Seven zipped", "Taped\\nin Unix lines", "Only an SDI", "Bright title\\nindented",
        "Described by the sysop", "Игра\\nдля двоих"})
    EXPECT_NE(json.find("\"description\":\"" + std::string(description) + "\""), std::string::npos)
        << description << "\n"
        << json;
  for (const std::string name : {"LOCKED.ZIP", "CUT.ZIP", "MANY.ZIP", "BOMB.ZIP", "NOTES.TXT"}) {
    size_t at = json.find("\"name\":\"" + name + "\"");
    ASSERT_NE(at, std::string::npos) << name;
    // The search stops at the first brace after the name, so that an empty description of a later
    // entry cannot satisfy it.
    size_t end = json.find('}', at);
    EXPECT_NE(json.substr(at, end - at).find("\"description\":\"\""), std::string::npos)
        << json.substr(at, end - at);
  }

  std::string page = board.Read("Web/area-1.html");
  // Each line end becomes a break tag on the page, so the empty line in the DIZ shows as two
  // breaks in a row.
  EXPECT_NE(page.find("Space Game v1.0<br>Shoot the aliens<br><br>two players<br>Sysop: tested "
                      "on a 386"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("Taped<br>in Unix lines"), std::string::npos);
  EXPECT_NE(board.Read("Web/area-2.html").find("Игра<br>для двоих"), std::string::npos);
}

// Read on the pool or in place, the catalogue is the same; without the
// switch the entries stay without descriptions.
TEST(DizDescriptions, SameOnOneThreadAndNoneWithoutTheSwitch) {
  DizBoard board;
  board.config.push_back("DIZ_DESCRIPTIONS");
  ASSERT_EQ(board.RunWith().exitCode, 0);
  std::vector<std::string> outputs = {"ALLFILES.TXT",    "NEWFILES.TXT",    "all.utf8",
                                      "catalogue.json",  "Web/area-1.html", "Web/area-2.html",
                                      "Web/area-3.html"};
  std::vector<std::string> pooled;
  for (const std::string& output : outputs) pooled.push_back(board.Read(output));
  RunResult single = board.RunWith({{"TFILE_THREADS", "1"}});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  for (size_t i = 0; i < outputs.size(); ++i)
    EXPECT_EQ(board.Read(outputs[i]), pooled[i]) << outputs[i];

  board.config.pop_back();
  RunResult plain = board.RunWith();
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  std::string all = board.Read("ALLFILES.TXT");
  EXPECT_NE(all.find(CrLf(Box(1, "Archives")) + CrLf(board.Entries(false))), std::string::npos)
      << all;
  EXPECT_NE(all.find("IGRA.ZIP    " + SizeColumn(board.OnC("bbs/Files/Rus/igra.zip")) + "\r\n\r\n"),
            std::string::npos);
}

// An archive the run may not read is one without a description: no
// failure, no warning, and the others are read.
TEST(DizDescriptions, AnArchiveThatCannotBeOpenedGivesNone) {
  // File modes do not hold root back, so a test run as root starts tfile as uid 65534, and is
  // skipped where that cannot be done.
  if (geteuid() == 0 && !UnprivilegedRunProblem().empty()) GTEST_SKIP() << UnprivilegedRunProblem();
  Board board;
  board.Area("Archives", "ARCH.LST", "ARCH");
  board.config.insert(board.config.end(), {"INCLUDE 1", "DIZ_DESCRIPTIONS"});
  board.Listing("bbs/lists/arch.lst", CrLf({"SHUT.ZIP", "OPEN.ZIP"}));
  MakeDirectories(board.OnC("bbs/Files/Arch"));
  for (const char* name : {"SHUT.ZIP", "OPEN.ZIP"})
    WriteFile(
        board.OnC(std::string("bbs/Files/Arch/") + name),
        ReadFile(PythonZip(board.dir, std::string(name) + ".made", {{"FILE_ID.DIZ", "Read me"}})));
  for (const char* name : {"SHUT.ZIP", "OPEN.ZIP"})
    DateFile(board.OnC(std::string("bbs/Files/Arch/") + name));
  // The mode is taken away only after the archive is written and dated. Size and date can still be
  // read, as stat needs no permission on the file itself, so the entry is listed as present.
  ASSERT_EQ(chmod(board.OnC("bbs/Files/Arch/SHUT.ZIP").c_str(), 0), 0);
  // Lets uid 65534 create the listings in a directory that belongs to another user.
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0777), 0);
  RunResult result = board.Run({.timeoutSeconds = 60, .userId = geteuid() == 0 ? 65534 : -1});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  std::string shut = board.OnC("bbs/Files/Arch/SHUT.ZIP"),
              open = board.OnC("bbs/Files/Arch/OPEN.ZIP");
  EXPECT_NE(board.Read("ALLFILES.TXT")
                .find(CrLf({"SHUT.ZIP    " + SizeColumn(shut),
                            "OPEN.ZIP    " + SizeColumn(open) + "Read me"})),
            std::string::npos)
      << board.Read("ALLFILES.TXT");
}

// More archives than the read-ahead holds at once, among many more
// entries: each entry gets its own archive's DIZ, in file order, and every
// number of threads gives the same bytes.
TEST(DizDescriptions, ManyArchivesKeepTheirOrder) {
  TempDir dir;
  std::string board = dir.At("board");
  ShellResult made =
      Shell(std::string(TFILE_MAKE_BOARD) + " --zips 30 " + Quoted(board) + " 3 1500 7 1700000000");
  ASSERT_EQ(made.status, 0) << made.out;
  size_t at = made.out.find("zips ");
  ASSERT_NE(at, std::string::npos) << made.out;
  size_t zips = std::stoul(made.out.substr(at + 5));
  // With too few archives the read-ahead would not fill, and the test would prove little about
  // order.
  ASSERT_GT(zips, 1000u);
  WriteFile(board + "/TFILE.CFG", ReadFile(board + "/TFILE.CFG") + "DIZ_DESCRIPTIONS\r\n");
  std::map<std::string, std::string> environment = {{"TZ", "UTC"}};
  std::istringstream variables(ReadFile(board + "/board.env"));
  for (std::string line; std::getline(variables, line);)
    environment[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  std::string listing = board + "/c/Board/ALLFILES.TXT";
  std::string pooled;
  for (const char* threads : {"8", "1"}) {
    environment["TFILE_THREADS"] = threads;
    RunResult result = RunTfile(board, {"/Q"}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    if (pooled.empty()) {
      pooled = ReadFile(listing);
    } else {
      EXPECT_EQ(ReadFile(listing), pooled) << "TFILE_THREADS=" << threads;
    }
  }
  // "NAME.ZIP, packed with a DIZ" stands on the line of NAME.ZIP, and the
  // DIZ's two further lines follow it.
  std::istringstream lines(pooled);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  size_t described = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    size_t mark = all[i].find(", packed with a DIZ");
    if (mark == std::string::npos) continue;
    ++described;
    // The description starts at offset 28, after 12 characters of name and 16 of size and date,
    // and begins with the name of the archive it was packed in. For "A.ZIP, packed with a DIZ"
    // `mark` is 33, and the 33 - 28 = 5 characters before it are the name.
    std::string name = all[i].substr(28, mark - 28);
    EXPECT_EQ(all[i].substr(0, name.size() + 1), name + " ") << all[i];
    ASSERT_LT(i + 2, all.size());
    // getline splits at LF and leaves the CR of each line end in place.
    EXPECT_EQ(all[i + 1], kIndent + "for the benchmark of DIZ_DESCRIPTIONS\r");
    EXPECT_EQ(all[i + 2], kIndent + "  -= three lines =-\r");
  }
  EXPECT_EQ(described, zips);
}

}  // namespace
