/*
 * Builds CheckReport values by hand and compares the text that ReportText makes from them, so no
 * board or disk is involved. Findings come out in the order they stand in the report, followed by
 * the line of counts. The remaining tests call the smaller helpers directly: area ranges, the
 * reason a name is no DOS name, and the conversion of DOS and host names to UTF-8. The tests share
 * no state.
 */
#include "check/check_report.h"

#include <gtest/gtest.h>

#include "check/dos_names.h"
#include "check/report_text.h"

namespace {

TEST(CheckReport, TextLinesNameTheOtherAreasAndEndWithTheCounts) {
  CheckReport report;
  Finding shared;
  shared.Kind = FindingKind::Unlisted;
  // The first area heads the line; the rest follow in brackets, with 4, 5, 6 drawn together as
  // "4-6".
  shared.Areas = {2, 4, 5, 6, 9};
  shared.DosName = "STRAY.ZIP";
  shared.HostPath = "/srv/c/files/stray.zip";
  shared.Detail = "on disk, in no listing of its directory";
  Finding skipped;
  skipped.Kind = FindingKind::Skipped;
  // DosName and HostPath stay empty here, and each is printed as "-".
  skipped.Areas = {3};
  skipped.Detail = "its listing file is missing";
  report.Findings = {shared, skipped};
  report.Counts[static_cast<size_t>(FindingKind::Unlisted)] = 1;
  report.Counts[static_cast<size_t>(FindingKind::Skipped)] = 1;
  EXPECT_EQ(ReportText(report),
            "unlisted area 2: STRAY.ZIP (/srv/c/files/stray.zip): on disk, in no listing of its "
            "directory (also areas 4-6, 9)\n"
            "skipped area 3: - (-): its listing file is missing\n"
            "Summary: 0 offline, 1 unlisted, 0 case-twins, 0 not-dos, 0 duplicate, 1 skipped, "
            "0 path-twins, 0 directory.\n");
  EXPECT_EQ(ReportText(CheckReport{}),
            "Summary: 0 offline, 0 unlisted, 0 case-twins, 0 not-dos, 0 duplicate, 0 skipped, "
            "0 path-twins, 0 directory.\n");
  // needs-quotes only where a listing can quote a name.
  CheckReport quoted;
  // The flag alone adds the ninth count, even with no finding and a count of 0.
  quoted.QuotedNames = true;
  EXPECT_EQ(ReportText(quoted),
            "Summary: 0 offline, 0 unlisted, 0 case-twins, 0 not-dos, 0 duplicate, 0 skipped, "
            "0 path-twins, 0 directory, 0 needs-quotes.\n");
}

// Skipped areas next to each other share a line only when the reason and
// the place are the same; another finding between them parts them.
TEST(CheckReport, SkippedAreasInARowShareALine) {
  auto skip = [](int16_t area, const char* dos, const char* detail) {
    Finding finding;
    finding.Kind = FindingKind::Skipped;
    finding.Areas = {area};
    finding.DosName = dos;
    finding.HostPath = "/c";
    finding.Detail = detail;
    return finding;
  };
  Finding offline;
  offline.Kind = FindingKind::Offline;
  offline.Areas = {9};
  offline.DosName = "A.ZIP";
  offline.Detail = "listed, not on disk";
  CheckReport report;
  // Sharing a line depends on the order in the list, not on the numbers being consecutive: 5 and 7
  // share one although 6 is absent. Area 3 stands alone for its detail, area 4 for its DOS path,
  // and the offline finding keeps 7 apart from 10.
  report.Findings = {skip(1, "C:\\PB", "no record"), skip(2, "C:\\PB", "no record"),
                     skip(3, "C:\\PB", "empty name"), skip(4, "C:\\L.BBS", "no record"),
                     skip(5, "C:\\PB", "no record"),  skip(7, "C:\\PB", "no record"),
                     offline,                          skip(10, "C:\\PB", "no record"),
                     skip(11, "C:\\PB", "no record")};
  std::string text = ReportText(report);
  // Counts was left at zero in this report, so the summary is cut off before comparing.
  EXPECT_EQ(text.substr(0, text.find("Summary:")),
            "skipped areas 1-2: C:\\PB (/c): no record\n"
            "skipped area 3: C:\\PB (/c): empty name\n"
            "skipped area 4: C:\\L.BBS (/c): no record\n"
            "skipped areas 5, 7: C:\\PB (/c): no record\n"
            "offline area 9: A.ZIP (-): listed, not on disk\n"
            "skipped areas 10-11: C:\\PB (/c): no record\n");
}

TEST(CheckReport, AreaRanges) {
  EXPECT_EQ(AreaRanges({}), "");
  EXPECT_EQ(AreaRanges({7}), "7");
  EXPECT_EQ(AreaRanges({1, 2, 3, 5, 7, 8}), "1-3, 5, 7-8");
  // Area numbers are signed: the first dash is the sign of -1, the second marks the range.
  EXPECT_EQ(AreaRanges({-1, 0, 1}), "-1-1");
}

TEST(CheckReport, DosNames) {
  // An empty reason means that the name is a valid DOS name.
  const struct {
    std::string name, why;
  } cases[] = {
      {"GAME.ZIP", ""},
      {"game.zip", ""},
      {"README", ""},
      {"12345678.123", ""},
      {"A#$&()-@.{}~", ""},
      {"\x80\xE9.TXT", ""},  // bytes past 127 are code page 437 characters
      {"123456789.TXT", "longer than 8 characters before the dot"},
      {"FILE.HTML", "longer than 3 characters after the dot"},
      {"A.B.C", "more than one dot"},
      {"FILE.", "nothing after the dot"},
      {"MY FILE", "a blank"},
      {"A+B", "the character +"},
      {"A[1]", "the character ["},
      {"TAB\tX", "the control character 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(WhyNotDosName(c.name), c.why) << c.name;
}

TEST(CheckReport, TextsBecomeUtf8WithoutControlCharacters) {
  EXPECT_EQ(DosText("CAF\x82.ZIP", DefaultCodePage()), "CAF\xC3\xA9.ZIP");  // é in code page 437
  EXPECT_EQ(HostText("caf\xC3\xA9.zip"), "caf\xC3\xA9.zip");
  EXPECT_EQ(HostText("caf\x82.zip"), "caf\xC3\xA9.zip");  // no UTF-8: read as code page 437
  EXPECT_EQ(HostText("a\x1B[2Jb"), "a\xE2\x86\x90[2Jb");  // ESC shows as its glyph
  // A surrogate is no UTF-8.
  EXPECT_EQ(HostText("\xED\xA0\x80"), DosText("\xED\xA0\x80", DefaultCodePage()));
  // The same function must follow the page it is given: these bytes are Cyrillic letters in 866,
  // while ESC still becomes an arrow.
  CodePage cp866;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(866, cp866, problem)) << problem;
  EXPECT_EQ(DosText("\xE1\xA0\xA4.ZIP\x1B", cp866), "сад.ZIP←");
}

}  // namespace
