// TFILE.CFG read from real files: keywords, values, switches, the ProBoard
// directory and the start-up codes.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"

#include "config/code_pages.h"
#include "support/board.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "platform/ascii.h"
#include "util/text.h"
#include "support/scoped_variable.h"

namespace {

using Lines = std::vector<std::string>;


// 20 May 2024, a Monday.
const ClockReading kToday{2024, 5, 20, 1, 14, 5, 0};

// "@" in a case stands for the test's temporary directory.
std::string Fill(const std::string& text, const std::string& directory) {
  // The text is gone through once, character by character, so an "@" within the directory's own
  // name is not replaced again.
  std::string filled;
  for (char c : text) filled += c == '@' ? directory : std::string(1, c);
  return filled;
}

// What one run of ReadConfiguration leaves behind: the settings, the selected areas and the
// start-up code.
struct Reading {
  ListSettings settings;
  AreaList areas;
  int16_t code = 0;
};

// Drive C: is the host directory c/ of the temporary directory; on it,
// pb/ holds a FILECFG.PRO and empty/ holds none. PROBOARD starts unset.
class Configuration : public testing::Test {
 protected:
  // Runs before each test. The drive must be mapped before a configuration is read, since the
  // cases name C:\PB and C:\EMPTY. The file is stored in lower case although the settings name it
  // FILECFG.PRO, so finding it also depends on names being matched without regard to case.
  void SetUp() override {
    drive_.Set(dir.At("c"));
    proboard.Clear();
    WriteFile(dir.At("c/pb/filecfg.pro"), FileCfgBytes({{"Games", "C:\\G.LST", "C:\\G\\"}}));
    MakeDirectories(dir.At("c/empty"));
  }

  // Writes the bytes unchanged, which lets a case use bare line feeds, carriage returns or an
  // end-of-file character. The same file is overwritten each time, so one test can read several
  // configurations in turn.
  Reading ReadBytes(const std::string& bytes) {
    WriteFile(dir.At("tfile.cfg"), bytes);
    return ReadNamed(dir.At("tfile.cfg"));
  }
  // Fills in the directory for "@" and ends each line with CR LF before the bytes are written.
  Reading Read(const Lines& lines) {
    Lines filled;
    for (const std::string& line : lines) filled.push_back(Fill(line, dir.path));
    return ReadBytes(CrLf(filled));
  }
  // Each reading ends up here, and gets new settings, a new area list and a new FileSystem, so
  // nothing from an earlier reading in the same test carries over. The date is passed in as kToday
  // instead of being taken from the clock, which keeps the expected cut-off dates fixed.
  Reading ReadNamed(const std::string& configName) {
    Reading reading;
    reading.settings.ConfigFileName = configName;
    FileSystem fs;
    ReadConfiguration(reading.settings, reading.areas, fs, kToday, reading.code);
    ReleaseAllDirectories(fs.Cache);
    return reading;
  }

  TempDir dir;
  // Tests set or clear PROBOARD through this member; the drive's variable is private and stays as
  // SetUp left it.
  ScopedVariable proboard{"PROBOARD"};

 private:
  ScopedVariable drive_{"TFILE_DRIVE_C"};
};

// Configuration already derives from testing::Test, so only the parameter interface is added:
// TestWithParam would bring in a second Test base.
template <typename Case>
class ConfigurationCases : public Configuration, public testing::WithParamInterface<Case> {};

// --- Number values: keyword spelling, comments, modulo 256, last line wins.

struct NumberCase {
  Lines lines;
  uint8_t newDays;
};
using NumberValues = ConfigurationCases<NumberCase>;

TEST_P(NumberValues, SetNewDays) {
  EXPECT_EQ(Read(GetParam().lines).settings.NewDays, GetParam().newDays);
}

// The keyword is matched as the start of the line, so "NEWDAYS7" works and "NEWDAYSX" sets the
// value to 0, as text that is no number does. Values are kept modulo 256: 300 - 256 = 44, and -1
// becomes 255. A leading tab is not skipped as blanks are, so that line is not recognised. The
// last matching line wins even when it has no value.
INSTANTIATE_TEST_SUITE_P(
    Configuration, NumberValues,
    testing::Values(NumberCase{{"NEWDAYS 7"}, 7}, NumberCase{{"newdays 7"}, 7},
                    NumberCase{{"NewDays 7"}, 7}, NumberCase{{"NEWDAYS7"}, 7},
                    NumberCase{{"   NEWDAYS   7   "}, 7}, NumberCase{{"NEWDAYS +7"}, 7},
                    NumberCase{{";NEWDAYS 7"}, 0}, NumberCase{{"   ; NEWDAYS 7"}, 0},
                    NumberCase{{"\tNEWDAYS 7"}, 0}, NumberCase{{"NEW DAYS 7"}, 0},
                    NumberCase{{"NEWDAYS 256"}, 0}, NumberCase{{"NEWDAYS 300"}, 44},
                    NumberCase{{"NEWDAYS -1"}, 255}, NumberCase{{"NEWDAYS 7 days"}, 0},
                    NumberCase{{"NEWDAYS $0A"}, 10}, NumberCase{{"NEWDAYS $0a"}, 10},
                    NumberCase{{"NEWDAYS"}, 0}, NumberCase{{"NEWDAYS 7", "NEWDAYS 3"}, 3},
                    NumberCase{{"NEWDAYS 7", "NEWDAYS"}, 0},
                    NumberCase{{"NEWDAYS 7", "; NEWDAYS 3", "", "NEWDAYSX"}, 0}),
    CaseName());

struct CounterCase {
  Lines lines;
  uint8_t counterLength;
  uint8_t descriptionWidth;
};
using CounterLengths = ConfigurationCases<CounterCase>;

TEST_P(CounterLengths, NarrowTheDescriptionColumnModulo256) {
  Reading r = Read(GetParam().lines);
  EXPECT_EQ(r.settings.CounterLength, GetParam().counterLength);
  EXPECT_EQ(r.settings.DescriptionWidth, GetParam().descriptionWidth);
}

// The column is 52 characters wide less the counter, in 8 bits: 52 - 12 = 40, but 52 - 53 = -1 is
// held as 255 and 52 - 60 = -8 as 248. COUNTER_LENGTH300 is first cut to 44, which leaves 8.
INSTANTIATE_TEST_SUITE_P(
    Configuration, CounterLengths,
    testing::Values(CounterCase{{}, 0, 52}, CounterCase{{"COUNTER_LENGTH 12"}, 12, 40},
                    CounterCase{{"COUNTER_LENGTH 52"}, 52, 0},
                    CounterCase{{"COUNTER_LENGTH 53"}, 53, 255},
                    CounterCase{{"COUNTER_LENGTH 60"}, 60, 248},
                    CounterCase{{"counter_length $0A"}, 10, 42},
                    CounterCase{{"COUNTER_LENGTH300"}, 44, 8}),
    CaseName());

// --- Text values: upper-cased, trimmed, never cut; an empty last line wins.

struct TextCase {
  Lines lines;
  // A pointer to member lets one test body read whichever text setting the case is about.
  std::string ListSettings::*field;
  std::string expected;
};
using TextValues = ConfigurationCases<TextCase>;

// The operator .* binds less tightly than the call and the dot after it, so GetParam().field is
// worked out first and then applied to the settings.
TEST_P(TextValues, AreStoredInCapitals) {
  EXPECT_EQ(Read(GetParam().lines).settings.*GetParam().field, GetParam().expected);
}

// What follows the keyword is the value even without a blank, so "HEADERS.TXT" gives HEADER the
// name "S.TXT". Trimming takes blanks but not tabs, and capitals are made of ASCII letters only:
// the byte 82 hex stays as it is. An empty last line brings ALLFILES back to its default name,
// whereas HEADER and the ZIP names become empty.
INSTANTIATE_TEST_SUITE_P(
    Configuration, TextValues,
    testing::Values(
        TextCase{{"ALLFILES c:\\lists\\all files.txt"}, &ListSettings::AllFilesName,
                 "C:\\LISTS\\ALL FILES.TXT"},
        TextCase{{"allfiles all.txt"}, &ListSettings::AllFilesName, "ALL.TXT"},
        TextCase{{"ALLFILESnew.txt"}, &ListSettings::AllFilesName, "NEW.TXT"},
        TextCase{{}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        TextCase{{"ALLFILES"}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        TextCase{{"ALLFILES     "}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        TextCase{{"ALLFILES a.txt", "ALLFILES b.txt"}, &ListSettings::AllFilesName, "B.TXT"},
        TextCase{{"ALLFILES a.txt", "ALLFILES"}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        TextCase{{"ALLFILES " + std::string(100, 'x')}, &ListSettings::AllFilesName,
                 std::string(100, 'X')},
        TextCase{{"ALLFILES" + std::string(90, ' ') + "a.txt"}, &ListSettings::AllFilesName,
                 "A.TXT"},
        TextCase{{"ALLFILES caf\x82.txt"}, &ListSettings::AllFilesName, "CAF\x82.TXT"},
        TextCase{{"NEWFILES new files.txt"}, &ListSettings::NewFilesName, "NEW FILES.TXT"},
        TextCase{{}, &ListSettings::NewFilesName, ""},
        TextCase{{"HEADER head.txt"}, &ListSettings::HeaderName, "HEAD.TXT"},
        TextCase{{"HEADERS.TXT"}, &ListSettings::HeaderName, "S.TXT"},
        TextCase{{"HEADER\thead.txt"}, &ListSettings::HeaderName, "\tHEAD.TXT"},
        TextCase{{"HEADER head.txt", "HEADER"}, &ListSettings::HeaderName, ""},
        TextCase{{"FOOTER   foot.txt   "}, &ListSettings::FooterName, "FOOT.TXT"},
        TextCase{{"ALLFILES_ZIP c:\\lists\\all.zip"}, &ListSettings::AllFilesZipName,
                 "C:\\LISTS\\ALL.ZIP"},
        TextCase{{"newfiles_zip   new.zip  "}, &ListSettings::NewFilesZipName, "NEW.ZIP"},
        TextCase{{"ALLFILES_ZIP all.zip"}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        TextCase{{"NEWFILES_ZIP new.zip"}, &ListSettings::NewFilesName, ""},
        TextCase{{"ALLFILES a.txt", "ALLFILES_ZIP a.zip"}, &ListSettings::AllFilesName, "A.TXT"},
        TextCase{{"ALLFILES_ZIP a.zip", "ALLFILES_ZIP"}, &ListSettings::AllFilesZipName, ""},
        TextCase{{"ALLFILES_ZIP"}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        // Without a blank after it the line is the older keyword's, as it
        // always was (a tab is no blank).
        TextCase{{"ALLFILES_ZIP.TXT"}, &ListSettings::AllFilesName, "_ZIP.TXT"},
        TextCase{{"ALLFILES_ZIP.TXT"}, &ListSettings::AllFilesZipName, ""},
        TextCase{{"NEWFILES_ZIPPED.TXT"}, &ListSettings::NewFilesName, "_ZIPPED.TXT"},
        TextCase{{"ALLFILES_ZIP\ta.zip"}, &ListSettings::AllFilesName, "_ZIP\tA.ZIP"}),
    CaseName());

// The names of the newer forms keep their case (a new file is created as
// written), by the same rules otherwise.
using NamesAsWritten = TextValues;

// The alias gives this suite a name of its own, so the cases below run with this test and those of
// TextValues do not.
TEST_P(NamesAsWritten, KeepTheirCase) {
  EXPECT_EQ(Read(GetParam().lines).settings.*GetParam().field, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Configuration, NamesAsWritten,
    testing::Values(
        TextCase{{"UTF8_ALLFILES c:\\www\\AllFiles.txt"}, &ListSettings::Utf8AllFilesName,
                 "c:\\www\\AllFiles.txt"},
        TextCase{{"utf8_newfiles  New.txt  "}, &ListSettings::Utf8NewFilesName, "New.txt"},
        TextCase{{"HTML_DIR web", "html_dir Site"}, &ListSettings::HtmlDirName, "Site"},
        TextCase{{"HTML_DIR web", "HTML_DIR"}, &ListSettings::HtmlDirName, ""},
        TextCase{{"JSON_CATALOGUEfiles.json"}, &ListSettings::JsonCatalogueName, "files.json"},
        TextCase{{"JSON_CATALOGUE " + std::string(100, 'x')}, &ListSettings::JsonCatalogueName,
                 std::string(100, 'x')},
        // The older keywords are not taken for the newer ones, nor the other way.
        TextCase{{"UTF8_ALLFILES u.txt"}, &ListSettings::AllFilesName, "ALLFILES.TXT"},
        TextCase{{"ALLFILES a.txt"}, &ListSettings::Utf8AllFilesName, ""}),
    CaseName());

// The keyword alone turns the switch on; the "no" after it is ignored. A keyword lacking its last
// letter is not matched.
TEST_F(Configuration, IndentedContinuationsIsASwitch) {
  EXPECT_FALSE(Read({}).settings.IndentedContinuations);
  EXPECT_TRUE(Read({"indented_continuations no"}).settings.IndentedContinuations);
  EXPECT_FALSE(Read({"INDENTED_CONTINUATION"}).settings.IndentedContinuations);
}

TEST_F(Configuration, DizDescriptionsIsASwitch) {
  EXPECT_FALSE(Read({}).settings.DizDescriptions);
  EXPECT_TRUE(Read({"Diz_Descriptions no"}).settings.DizDescriptions);
  EXPECT_FALSE(Read({"DIZ_DESCRIPTION"}).settings.DizDescriptions);
}

// The site's keywords: the board's name as written, the download prefixes
// (several lines; the URL is the last word, a directory may hold blanks),
// the site's URL without its final "/", the CD-ROM date order, the switches
// and the rows of a page. Each is off without its line.
TEST_F(Configuration, SiteKeywords) {
  // The defaults, read from a file without lines, against which the full configuration below is
  // compared.
  ListSettings none = Read({}).settings;
  EXPECT_EQ(none.BoardName, "");
  EXPECT_TRUE(none.DownloadUrls.empty());
  EXPECT_EQ(none.SiteUrl, "");
  EXPECT_EQ(none.CdRomDates, CdRomDateOrder::MonthDayYear);
  EXPECT_FALSE(none.AtomFeed);
  EXPECT_FALSE(none.SiteSearch);
  EXPECT_EQ(none.PageRows, 0);
  // A DOWNLOAD_URL line is split at its last blank or tab, so "my files" keeps its inner blank.
  // The DOS prefix is put in capitals and loses its final backslash; the URL keeps its case and
  // loses its final slash. The line for C:\NOURL has no URL and adds no entry, which leaves two.
  // SITE_URL loses both of its closing slashes.
  ListSettings all =
      Read({"BOARD_NAME  The Caf\x82 BBS ", "DOWNLOAD_URL C:\\PB\\FILES\\ https://bbs.example/f/",
            "download_url c:\\pb\\my files\thttps://bbs.example/m", "DOWNLOAD_URL C:\\NOURL",
            "SITE_URL https://bbs.example/site//", "CDROM_DATE_ORDER dmy", "ATOM_FEED",
            "SITE_SEARCH", "PAGE_ROWS 1000"})
          .settings;
  EXPECT_EQ(all.BoardName, "The Caf\x82 BBS");
  // The entries are indexed below, so a wrong size has to end the test here.
  ASSERT_EQ(all.DownloadUrls.size(), 2u);
  EXPECT_EQ(all.DownloadUrls[0].DosPrefix, "C:\\PB\\FILES");
  EXPECT_EQ(all.DownloadUrls[0].UrlPrefix, "https://bbs.example/f");
  EXPECT_EQ(all.DownloadUrls[1].DosPrefix, "C:\\PB\\MY FILES");
  EXPECT_EQ(all.DownloadUrls[1].UrlPrefix, "https://bbs.example/m");
  EXPECT_EQ(all.SiteUrl, "https://bbs.example/site");
  EXPECT_EQ(all.CdRomDates, CdRomDateOrder::DayMonthYear);
  EXPECT_TRUE(all.AtomFeed);
  EXPECT_TRUE(all.SiteSearch);
  EXPECT_EQ(all.PageRows, 1000);
  EXPECT_EQ(Read({"CDROM_DATE_ORDER YMD"}).settings.CdRomDates, CdRomDateOrder::YearMonthDay);
  // An unknown word does not leave the earlier YMD in force: the order falls back to the default.
  EXPECT_EQ(Read({"CDROM_DATE_ORDER YMD", "CDROM_DATE_ORDER later"}).settings.CdRomDates,
            CdRomDateOrder::MonthDayYear);
  // A value that is no number, zero, negative or too large leaves pages without a row limit
  // setting, that is 0; 1000 was accepted above, 100001 is not.
  for (const char* rows : {"PAGE_ROWS 0", "PAGE_ROWS many", "PAGE_ROWS 100001", "PAGE_ROWS -5"})
    EXPECT_EQ(Read({rows}).settings.PageRows, 0) << rows;
  // CDROM_DATE_ORDER is not read as CDROM_RA_COMPATIBLE.
  EXPECT_FALSE(Read({"CDROM_DATE_ORDER MDY"}).settings.CdRomRaCompatible);
}

// Each switch is independent: turning on WholeLines must leave QuotedNames off.
TEST_F(Configuration, QuotedNamesAndWholeLinesAreSwitches) {
  EXPECT_FALSE(Read({}).settings.QuotedNames);
  EXPECT_TRUE(Read({"Quoted_Names"}).settings.QuotedNames);
  EXPECT_FALSE(Read({}).settings.WholeLines);
  EXPECT_TRUE(Read({"whole_lines"}).settings.WholeLines);
  EXPECT_FALSE(Read({"whole_lines"}).settings.QuotedNames);
}

// CODEPAGE n for the board, CODEPAGE n a-b for some areas: the last line
// that names an area wins, and a ranged line wins over the board-wide one
// whatever their order.
TEST_F(Configuration, CodePageOfEachArea) {
  // Without a CODEPAGE line the board and its areas use page 437.
  Reading none = Read({"INCLUDE 1"});
  EXPECT_EQ(BoardCodePage(none.settings).Number, 437);
  EXPECT_EQ(AreaCodePage(none.settings, 5).Number, 437);
  // Area 15 is named by three lines, 10-20, 15 and ALL, and takes 852 from ALL as the last of
  // them. Areas 1 to 3 are named again after that by "3-1", which is read as 1 to 3, and get 850.
  // ALL reaches from 1 to 10000, so 10001, 0 and -1 are named by no range and fall back to the
  // board's 866.
  Reading ranged = Read({"INCLUDE 1", "CODEPAGE 850 10-20", "codepage 866", "CODEPAGE 1251 15",
                         "CODEPAGE 437 30-40", "CODEPAGE 852 ALL", "CODEPAGE 850 3-1"});
  EXPECT_EQ(BoardCodePage(ranged.settings).Number, 866);
  const struct {
    int16_t area;
    uint16_t page;
  } rows[] = {{1, 850}, {3, 850}, {4, 852}, {10, 852}, {15, 852}, {35, 852},
              {10000, 852}, {10001, 866}, {-1, 866}, {0, 866}};
  for (const auto& row : rows)
    EXPECT_EQ(AreaCodePage(ranged.settings, row.area).Number, row.page) << row.area;
  // Without ALL the narrower lines show: 15 takes the later 1251, 12 keeps 850 from the range
  // around it, and 21 lies outside and gets the board's page although that line comes last.
  Reading later = Read({"INCLUDE 1", "CODEPAGE 850 10-20", "CODEPAGE 1251 15", "CODEPAGE 866"});
  EXPECT_EQ(AreaCodePage(later.settings, 15).Number, 1251);
  EXPECT_EQ(AreaCodePage(later.settings, 12).Number, 850);
  EXPECT_EQ(AreaCodePage(later.settings, 21).Number, 866);
  // A range read otherwise than written is read as INCLUDE reads it: "x-5"
  // is 0 to 5, "2 4" area 0.
  Reading odd = Read({"INCLUDE 1", "CODEPAGE 850 x-5", "CODEPAGE 866 2 4"});
  // Area 0 is named by both lines and takes the later one. Area 2 keeps 850, which shows that "2
  // 4" does not name area 2.
  EXPECT_EQ(AreaCodePage(odd.settings, 5).Number, 850);
  EXPECT_EQ(AreaCodePage(odd.settings, 0).Number, 866);
  EXPECT_EQ(AreaCodePage(odd.settings, 2).Number, 850);
}

TEST_F(Configuration, Utf8TextChoice) {
  using Choice = ListSettings::Utf8Choice;
  // An unknown word leaves the earlier choice in force, as the last reading shows with "maybe"
  // after NO; this differs from CDROM_DATE_ORDER, where such a word restores the default.
  EXPECT_EQ(Read({}).settings.Utf8Text, Choice::ByCodePage);
  EXPECT_EQ(Read({"UTF8_TEXT YES"}).settings.Utf8Text, Choice::Yes);
  EXPECT_EQ(Read({"utf8_text no"}).settings.Utf8Text, Choice::No);
  EXPECT_EQ(Read({"UTF8_TEXT NO", "UTF8_TEXT maybe"}).settings.Utf8Text, Choice::No);
}

// The web forms' cut-off: the new-files listing's, or the one it would have
// when NEWDAYS is set without NEWFILES; none without NEWDAYS.
TEST_F(Configuration, WebFormsKeepTheCutOffOfNewDays) {
  // Seven days before 20 May is the 13th. The cut-off lies at the end of that day, and 58 is its
  // last second because DOS stamps count in steps of two seconds.
  const uint32_t kThirteenth = PackDosStamp(2024, 5, 13, 23, 59, 58);
  Reading both = Read({"NEWFILES new.txt", "NEWDAYS 7"});
  EXPECT_TRUE(both.settings.WebHasCutoff);
  EXPECT_EQ(both.settings.WebNewerThan, kThirteenth);
  Reading daysOnly = Read({"NEWDAYS 7"});
  EXPECT_TRUE(daysOnly.settings.WebHasCutoff);
  EXPECT_EQ(daysOnly.settings.WebNewerThan, kThirteenth);
  // With no NEWFILES name the listing's own cut-off stays one day after today, although the web
  // forms already have theirs.
  EXPECT_EQ(daysOnly.settings.NewerThan, PackDosStamp(2024, 5, 21, 23, 59, 58));
  EXPECT_FALSE(Read({"NEWFILES new.txt"}).settings.WebHasCutoff);
}

// --- Switches: set by the keyword alone, wherever it stands; never cleared.

struct SwitchCase {
  Lines lines;
  bool strip;
  bool cdrom;
};
using Switches = ConfigurationCases<SwitchCase>;

TEST_P(Switches, AreTurnedOnByTheKeyword) {
  Reading r = Read(GetParam().lines);
  EXPECT_EQ(r.settings.StripLeadingSpaces, GetParam().strip);
  EXPECT_EQ(r.settings.CdRomRaCompatible, GetParam().cdrom);
}

// Text after the keyword is ignored, even when it reads NO or is joined to it, and a second line
// cannot turn a switch off again. Other keywords around the line make no difference. A comment or
// a keyword without its final S leaves the switch off.
INSTANTIATE_TEST_SUITE_P(
    Configuration, Switches,
    testing::Values(SwitchCase{{}, false, false},
                    SwitchCase{{"STRIP_LEADING_SPACES"}, true, false},
                    SwitchCase{{"strip_leading_spaces NO"}, true, false},
                    SwitchCase{{"STRIP_LEADING_SPACESno"}, true, false},
                    SwitchCase{{"STRIP_LEADING_SPACE"}, false, false},
                    SwitchCase{{" ; STRIP_LEADING_SPACES"}, false, false},
                    SwitchCase{{"CDROM_RA_COMPATIBLE", "INCLUDE 1", "NEWDAYS 5", "HEADER"},
                               false, true},
                    SwitchCase{{"INCLUDE 1", "Cdrom_Ra_Compatible off"}, false, true},
                    SwitchCase{{"STRIP_LEADING_SPACES", "CDROM_RA_COMPATIBLE",
                                "STRIP_LEADING_SPACES NO"},
                               true, true}),
    CaseName());

// --- The new-files listing needs a name and a NEWDAYS above 0.

struct NewFilesCase {
  Lines lines;
  bool makeNewFiles;
  int cutOffDay;  // in May 2024, at 23:59:58
};
using NewFilesListing = ConfigurationCases<NewFilesCase>;

TEST_P(NewFilesListing, IsMadeWithNameAndDays) {
  Reading r = Read(GetParam().lines);
  EXPECT_EQ(r.settings.MakeNewFiles, GetParam().makeNewFiles);
  // The stamp is packed by hand here rather than with PackDosStamp. The date goes in the upper 16
  // bits: 44 * 512 + 5 * 32 + 13 = 22701 for 13 May 2024. The time goes in the lower 16 bits, with
  // the seconds halved, so 29 stands for 58.
  uint32_t date = (2024 - 1980) * 512 + 5 * 32 + static_cast<uint32_t>(GetParam().cutOffDay);
  EXPECT_EQ(r.settings.NewerThan, date << 16 | (23 * 2048 + 59 * 32 + 29));
}

// Name and days may come in either order. NEWDAYS 256 wraps to 0 and "7 days" reads as 0, so
// neither makes a listing, and an empty NEWFILES line takes back an earlier name. Where no listing
// is made the cut-off is the 21st, the day after kToday.
INSTANTIATE_TEST_SUITE_P(
    Configuration, NewFilesListing,
    testing::Values(NewFilesCase{{"NEWFILES new.txt", "NEWDAYS 7"}, true, 13},
                    NewFilesCase{{"NEWDAYS 7", "NEWFILES new.txt"}, true, 13},
                    NewFilesCase{{"NEWFILES new.txt"}, false, 21},
                    NewFilesCase{{"NEWFILES new.txt", "NEWDAYS 0"}, false, 21},
                    NewFilesCase{{"NEWFILES new.txt", "NEWDAYS 256"}, false, 21},
                    NewFilesCase{{"NEWFILES new.txt", "NEWDAYS 7 days"}, false, 21},
                    NewFilesCase{{"NEWDAYS 7"}, false, 21},
                    NewFilesCase{{"NEWFILES new.txt", "NEWDAYS 7", "NEWFILES"}, false, 21}),
    CaseName());

// --- INCLUDE and EXCLUDE lines, and how the file is cut into lines.

struct AreaCase {
  // Raw bytes instead of lines, because these cases are also about how lines end.
  std::string bytes;
  std::vector<int16_t> areas;
};
using AreaLines = ConfigurationCases<AreaCase>;

TEST_P(AreaLines, BuildTheAreaList) {
  Reading r = ReadBytes(GetParam().bytes);
  EXPECT_EQ(std::vector<int16_t>(begin(r.areas), end(r.areas)), GetParam().areas);
}

// A line may end in CR, LF or both, and the byte 1A hex ends the file, so the INCLUDE 2 behind it
// is not read. In the last case "INCLUDE 1" and 246 blanks make exactly 255 characters; the 5 is
// the 256th and is dropped, which leaves the value 1.
INSTANTIATE_TEST_SUITE_P(
    Configuration, AreaLines,
    testing::Values(
        AreaCase{CrLf({"include 5", "Include1-3", "INCLUDE9"}), {1, 2, 3, 5, 9}},
        AreaCase{CrLf({"INCLUDE   2-4   ", "EXCLUDE   3   "}), {2, 4}},
        AreaCase{CrLf({"INCLUDE all", "exclude 2-10000"}), {1}},
        AreaCase{CrLf({"EXCLUDE 1", "INCLUDE 1"}), {1}},
        AreaCase{CrLf({"  ; INCLUDE 4", "\tINCLUDE 4", "INCLUDE 6"}), {6}},
        AreaCase{"INCLUDE 1\nINCLUDE 2\n", {1, 2}},
        AreaCase{"INCLUDE 1\rINCLUDE 2", {1, 2}},
        AreaCase{"INCLUDE 1\r\n\x1aINCLUDE 2\r\n", {1}},
        // The rest of a line past 255 characters is dropped, not read as a line.
        AreaCase{"INCLUDE 1" + std::string(246, ' ') + "5\r\nINCLUDE 3\r\n", {1, 3}}),
    CaseName());

// --- The ProBoard directory and the start-up codes.

struct StartupCase {
  // An empty proboard leaves the variable unset, and an empty fileCfgPath means that the path is
  // not compared. The codes are 0 for a usable start, 1 when no ProBoard directory is found, 2
  // when the directory has no FILECFG.PRO, and 3 when no area is selected.
  Lines lines;
  std::optional<std::string> proboard;    // the variable PROBOARD
  int16_t code;
  std::optional<std::string> fileCfgPath;  // "@" upper-cased
};
using StartupCodes = ConfigurationCases<StartupCase>;

TEST_P(StartupCodes, FollowTheirPrecedence) {
  const StartupCase& c = GetParam();
  // Must come before the reading, which is when the variable is looked at.
  if (c.proboard) proboard.Set(Fill(*c.proboard, dir.path));
  Reading r = Read(c.lines);
  EXPECT_EQ(r.code, c.code);
  if (c.fileCfgPath) {
    // The directory is put in capitals before it is filled in, because the settings hold the path
    // that way.
    EXPECT_EQ(r.settings.FileCfgPath, Fill(*c.fileCfgPath, AsciiUpper(dir.path)));
  }
}

const std::string kPbFileCfg = "C:\\PB\\FILECFG.PRO";

// The codes are decided in the order 1, 2, 3: C:\EMPTY without an INCLUDE line gives 2, not 3.
// PROBOARD steps in only when PROBOARD_PATH names no existing directory. C:\EMPTY does exist, so
// it gives 2 even though PROBOARD points to a complete board. A later empty PROBOARD_PATH cancels
// the earlier one, which leads to 1 when PROBOARD is unset.
INSTANTIATE_TEST_SUITE_P(
    Configuration, StartupCodes,
    testing::Values(
        StartupCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1"}, {}, 0, kPbFileCfg},
        StartupCase{{"proboard_path c:\\pb", "INCLUDE 1"}, {}, 0, kPbFileCfg},
        StartupCase{{"PROBOARD_PATH c:\\pb\\", "INCLUDE 1"}, {}, 0, kPbFileCfg},
        StartupCase{{"PROBOARD_PATH C:\\PB"}, {}, 3, kPbFileCfg},
        StartupCase{{"INCLUDE 1"}, {}, 1, {}},
        StartupCase{{"PROBOARD_PATH C:\\NOWHERE"}, {}, 1, {}},
        StartupCase{{"PROBOARD_PATH D:\\PB", "INCLUDE 1"}, {}, 1, {}},
        StartupCase{{"\tPROBOARD_PATH C:\\PB", "INCLUDE 1"}, {}, 1, {}},
        StartupCase{{"PROBOARD_PATH C:\\PB", "PROBOARD_PATH", "INCLUDE 1"}, {}, 1, {}},
        StartupCase{{"PROBOARD_PATH C:\\EMPTY", "INCLUDE 1"}, {}, 2, "C:\\EMPTY\\FILECFG.PRO"},
        StartupCase{{"PROBOARD_PATH C:\\EMPTY"}, {}, 2, "C:\\EMPTY\\FILECFG.PRO"},
        // PROBOARD is the fallback, also for a PROBOARD_PATH that names no directory.
        StartupCase{{"INCLUDE 1"}, "C:\\PB", 0, kPbFileCfg},
        StartupCase{{"INCLUDE 1"}, "c:\\pb\\", 0, kPbFileCfg},
        StartupCase{{"PROBOARD_PATH C:\\NOWHERE", "INCLUDE 1"}, "C:\\PB", 0, kPbFileCfg},
        StartupCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1"}, "C:\\NOWHERE", 0, kPbFileCfg},
        StartupCase{{"PROBOARD_PATH C:\\EMPTY", "INCLUDE 1"}, "C:\\PB", 2, {}},
        StartupCase{{"PROBOARD_PATH C:\\NOWHERE", "INCLUDE 1"}, "C:\\NOWHERE", 1, {}},
        StartupCase{{"INCLUDE 1"}, "C:\\EMPTY", 2, {}},
        StartupCase{{"; PROBOARD_PATH C:\\PB", "", "   "}, "C:\\PB", 3, kPbFileCfg},
        // Host paths in lower case are still found once upper-cased.
        StartupCase{{"PROBOARD_PATH @/c/pb", "INCLUDE 1"}, {}, 0, "@/C/PB\\FILECFG.PRO"},
        StartupCase{{"INCLUDE 1"}, "@/c/pb", 0, "@/C/PB\\FILECFG.PRO"},
        StartupCase{{"INCLUDE 1"}, "@/c/empty", 2, "@/C/EMPTY\\FILECFG.PRO"}),
    CaseName());

TEST_F(Configuration, EmptyFileKeepsTheDefaultsAndGivesCode3Or1Or2) {
  struct {
    std::optional<std::string> proboard;
    int16_t code;
  } const boards[] = {{"C:\\PB", 3}, {std::nullopt, 1}, {"C:\\EMPTY", 2}};
  for (const auto& board : boards) {
    if (board.proboard) {
      proboard.Set(*board.proboard);
    } else {
      // All three boards run within one test, so the value set for the board before must be
      // removed; otherwise C:\PB would still be found and the code would be 3 instead of 1.
      proboard.Clear();
    }
    // A file of no bytes and one with only blank lines and a comment must give the same result.
    for (const std::string& bytes : {std::string(), std::string("\r\n\r\n; only a comment\r\n")}) {
      Reading r = ReadBytes(bytes);
      EXPECT_EQ(r.code, board.code) << board.proboard.value_or("no PROBOARD");
      const ListSettings& s = r.settings;
      EXPECT_EQ(s.AllFilesName, "ALLFILES.TXT");
      EXPECT_EQ(s.NewFilesName, "");
      EXPECT_EQ(s.HeaderName, "");
      EXPECT_EQ(s.FooterName, "");
      EXPECT_FALSE(s.StripLeadingSpaces || s.CdRomRaCompatible || s.MakeNewFiles ||
                   s.UseHeader || s.UseFooter);
      EXPECT_EQ(s.NewDays, 0);
      EXPECT_EQ(s.CounterLength, 0);
      EXPECT_EQ(s.DescriptionWidth, 52);
      EXPECT_TRUE(AreaListEmpty(r.areas));
    }
  }
}

// The first name is a directory and the second does not exist. Both end like an empty file:
// PROBOARD supplies the directory, no area is selected, and the code is therefore 3.
TEST_F(Configuration, UnreadableConfigurationReadsAsEmpty) {
  proboard.Set("C:\\PB");
  for (const std::string& name : {dir.At("c/pb"), dir.At("missing.cfg")}) {
    Reading r = ReadNamed(name);
    EXPECT_EQ(r.code, 3) << name;
    EXPECT_EQ(r.settings.AllFilesName, "ALLFILES.TXT") << name;
  }
}

// A cut path could name another directory: here the first 80 characters of
// the long one name a directory with a FILECFG.PRO of its own.
TEST_F(Configuration, LongProboardPathIsKeptWhole) {
  // Keeps 79 - size from wrapping below zero and leaves at least ten letters for the name. With
  // the separator the path then has size + 1 + (79 - size) = 80 characters, as the next check
  // confirms.
  ASSERT_LT(dir.path.size(), 70u);
  const std::string shortOne = dir.At(std::string(79 - dir.path.size(), 'p'));
  ASSERT_EQ(shortOne.size(), 80u);
  const std::string longOne = shortOne + "/board/pb";
  // The decoy is a complete ProBoard directory, so a path cut to 80 characters would also give
  // code 0. Only the comparison of FileCfgPath below can tell the two apart.
  WriteFile(shortOne + "/filecfg.pro", FileCfgBytes({{"Decoy", "C:\\D.LST", "C:\\D\\"}}));
  WriteFile(longOne + "/filecfg.pro", FileCfgBytes({{"Games", "C:\\G.LST", "C:\\G\\"}}));
  const std::string expected = AsciiUpper(longOne) + "\\FILECFG.PRO";

  Reading fromFile = Read({"PROBOARD_PATH " + longOne, "INCLUDE 1"});
  EXPECT_EQ(fromFile.code, 0);
  EXPECT_EQ(fromFile.settings.FileCfgPath, expected);

  // The same path must survive through the variable as well; the reading before this one ran with
  // PROBOARD unset, so it tested the configuration line alone.
  proboard.Set(longOne);
  Reading fromVariable = Read({"INCLUDE 1"});
  EXPECT_EQ(fromVariable.code, 0);
  EXPECT_EQ(fromVariable.settings.FileCfgPath, expected);
}

TEST_F(Configuration, HeaderAndFooterAreUsedOnlyWhenTheyCanBeRead) {
  WriteFile(dir.At("head.txt"), "A header\r\n");
  // The mixed case is deliberate to the test: the setting holds C:\LISTS\FOOT.TXT, and the file
  // must still be found under that name.
  WriteFile(dir.At("c/lists/Foot.Txt"), "A footer\r\n");
  WriteFile(dir.At("locked.txt"), "Read-only\r\n");
  ASSERT_EQ(chmod(dir.At("locked.txt").c_str(), 0444), 0);

  Reading r = Read({"HEADER @/head.txt", "FOOTER c:\\lists\\foot.txt"});
  EXPECT_EQ(r.settings.HeaderName, AsciiUpper(dir.At("head.txt")));
  EXPECT_TRUE(r.settings.UseHeader);
  EXPECT_EQ(r.settings.FooterName, "C:\\LISTS\\FOOT.TXT");
  EXPECT_TRUE(r.settings.UseFooter);

  // Opened for reading only, so a read-only file serves as well.
  r = Read({"HEADER @/locked.txt", "FOOTER @/locked.txt"});
  EXPECT_TRUE(r.settings.UseHeader);
  EXPECT_TRUE(r.settings.UseFooter);

  // Three ways a name can fail: no such file, a directory, which C:\LISTS is since the footer was
  // written into it, and a drive for which the fixture sets no host directory.
  for (const char* name : {"@/missing.txt", "C:\\LISTS", "D:\\HEAD.TXT"}) {
    r = Read({std::string("HEADER ") + name, std::string("FOOTER ") + name});
    EXPECT_FALSE(r.settings.UseHeader) << name;
    EXPECT_FALSE(r.settings.UseFooter) << name;
  }

  // The later empty lines clear both names, so the readable files named before them are no longer
  // used.
  r = Read({"HEADER @/head.txt", "FOOTER c:\\lists\\foot.txt", "HEADER", "FOOTER  "});
  EXPECT_FALSE(r.settings.UseHeader);
  EXPECT_FALSE(r.settings.UseFooter);
}

}  // namespace
