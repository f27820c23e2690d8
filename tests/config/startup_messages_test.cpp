// The start-up messages of TFILE.CFG's checks, through the real tfile.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Each start-up code prints its message, then names on standard error what
// was looked for on the host, exits 2 and creates no file.

struct MessageCase {
  Lines lines;
  bool fileCfg;  // c/pb/ holds a FILECFG.PRO (c/pb/ itself always exists)
  std::optional<std::string> proboard;
  std::string message;
  // Standard error; {dir} stands for the board's directory, {c} for drive C:.
  std::string err;
  std::string drive = "c";  // TFILE_DRIVE_C, relative to the board's directory
};

// Each {name} of text replaced by its value.
std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  }
  return text;
}

class StartupMessages : public testing::TestWithParam<MessageCase> {};

const std::string kNoInclude = "\aNo area's INCLUDEd!\n";
const std::string kNoPath = "\aProBoard Path not found!\n";
const std::string kNoFileCfg = "\aProBoard FILECFG.PRO file not found!\n";
const std::string kUnknownPage = "\aUnknown CODEPAGE!\n";

TEST_P(StartupMessages, StopTheRunBeforeAnyFileIsMade) {
  const MessageCase& c = GetParam();
  TempDir dir;
  MakeDirectories(dir.At("c/pb"));
  if (c.fileCfg) WriteFile(dir.At("c/pb/FileCfg.Pro"), FileCfgBytes({{"A", "C:\\A.LST", "C:\\"}}));
  WriteFile(dir.At("TFILE.CFG"), CrLf(c.lines));
  const std::string before = ListDirectory(dir.path) + ListDirectory(dir.At("c/pb"));
  const std::string drive = c.drive.empty() ? dir.path : dir.At(c.drive);
  std::map<std::string, std::string> environment = {{"TFILE_DRIVE_C", drive},
                                                    {"SOURCE_DATE_EPOCH", EpochOf(2024, 5, 20)}};
  if (c.proboard) environment["PROBOARD"] = *c.proboard;

  RunResult result = RunTfile(dir.path, {}, environment);

  EXPECT_EQ(result.out, c.message);
  EXPECT_EQ(result.err, Fill(c.err, {{"{dir}", dir.path}, {"{c}", drive}}));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(ListDirectory(dir.path) + ListDirectory(dir.At("c/pb")), before);
}

const std::string kNoIncludeLine = "tfile: TFILE.CFG ({dir}/TFILE.CFG) has no INCLUDE line\n";
const std::string kNoFileCfgFile =
    "tfile: C:\\PB\\FILECFG.PRO maps to {c}/pb/FILECFG.PRO (TFILE_DRIVE_C={c}): no such file\n";
const std::string kNowhere =
    "PROBOARD_PATH C:\\NOWHERE maps to {c}/NOWHERE (TFILE_DRIVE_C={c}): no such directory";

INSTANTIATE_TEST_SUITE_P(
    Configuration, StartupMessages,
    testing::Values(
        MessageCase{{"PROBOARD_PATH C:\\PB", "NEWFILES NEW.TXT", "NEWDAYS 7"}, true, {},
                    kNoInclude, kNoIncludeLine},
        MessageCase{{"NEWDAYS 7"}, true, "C:\\PB", kNoInclude, kNoIncludeLine},
        MessageCase{{"PROBOARD_PATH C:\\NOWHERE"}, true, {}, kNoPath,
                    "tfile: " + kNowhere + "; PROBOARD is not set\n"},
        MessageCase{{"PROBOARD_PATH C:\\NOWHERE", "INCLUDE 1"}, true, "C:\\NOWHERE", kNoPath,
                    "tfile: " + kNowhere + "; PROBOARD C:\\NOWHERE maps to {c}/NOWHERE "
                    "(TFILE_DRIVE_C={c}): no such directory\n"},
        MessageCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1"}, false, {}, kNoFileCfg, kNoFileCfgFile},
        MessageCase{{"PROBOARD_PATH C:\\PB"}, false, {}, kNoFileCfg, kNoFileCfgFile},
        MessageCase{{}, true, "C:\\PB", kNoInclude, kNoIncludeLine},
        MessageCase{{}, true, {}, kNoPath, "tfile: no PROBOARD_PATH line; PROBOARD is not set\n"},
        MessageCase{{}, false, "C:\\PB", kNoFileCfg, kNoFileCfgFile},
        // The mistakes of a new board: a drive with no variable, a variable
        // one level too high, a relative path from the wrong directory, a
        // path through a file.
        MessageCase{{"PROBOARD_PATH D:\\PB", "INCLUDE 1"}, true, {}, kNoPath,
                    "tfile: PROBOARD_PATH D:\\PB maps to no host directory (TFILE_DRIVE_D is not "
                    "set); PROBOARD is not set\n"},
        MessageCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1"}, true, {}, kNoPath,
                    "tfile: PROBOARD_PATH C:\\PB maps to {dir}/PB (TFILE_DRIVE_C={dir}): no such "
                    "directory; PROBOARD is not set\n",
                    ""},
        MessageCase{{"PROBOARD_PATH PB", "INCLUDE 1"}, true, {}, kNoPath,
                    "tfile: PROBOARD_PATH PB maps to {dir}/PB: no such directory; PROBOARD is not "
                    "set; relative names are looked for in the current directory, {dir}\n"},
        MessageCase{{"PROBOARD_PATH C:\\NOWHERE", "INCLUDE 1"}, true, "pb", kNoPath,
                    "tfile: " + kNowhere + "; PROBOARD pb maps to {dir}/pb: no such directory; "
                    "relative names are looked for in the current directory, {dir}\n"},
        MessageCase{{"PROBOARD_PATH C:\\PB\\FILECFG.PRO\\X", "INCLUDE 1"}, true, {}, kNoPath,
                    "tfile: PROBOARD_PATH C:\\PB\\FILECFG.PRO\\X maps to {c}/pb/FileCfg.Pro/X "
                    "(TFILE_DRIVE_C={c}): not a directory; PROBOARD is not set\n"},
        // A code page the system's iconv does not know, or none of one byte
        // a character, for the board or for some areas.
        MessageCase{{"PROBOARD_PATH C:\\PB", "CODEPAGE 999", "INCLUDE 1"}, true, {},
                    kUnknownPage,
                    "tfile: TFILE.CFG line 2: CODEPAGE 999: the system's iconv knows no code "
                    "page CP999\n"},
        MessageCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1", "CODEPAGE 866 1-5", "CODEPAGE 932 7"},
                    true, {}, kUnknownPage,
                    "tfile: TFILE.CFG line 4: CODEPAGE 932 7: CP932 is no single-byte code page\n"},
        MessageCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1", "CODEPAGE cyrillic"}, true, {},
                    kUnknownPage,
                    "tfile: TFILE.CFG line 3: CODEPAGE cyrillic: \"cyrillic\" is no code page "
                    "number\n"}),
    CaseName());

// An area number of -1 (from INCLUDE 65535) is passed over, not taken as the
// end of the list; PROBOARD names the board by its lower-case host path.
TEST(ConfigurationRun, NegativeAreaNumberDoesNotEndTheList) {
  TempDir dir;
  WriteFile(dir.At("pb/filecfg.pro"), FileCfgBytes({{"Games", "C:\\GAMES.LST", "C:\\FILES\\"}}));
  WriteFile(dir.At("c/games.lst"), CrLf({"| Nothing here yet"}));
  MakeDirectories(dir.At("c/files"));
  WriteFile(dir.At("TFILE.CFG"), CrLf({"INCLUDE 65535", "INCLUDE 1"}));

  RunResult result = RunTfile(dir.path, {"/Q"},
                              {{"TFILE_DRIVE_C", dir.At("c")}, {"PROBOARD", dir.At("pb")},
                               {"SOURCE_DATE_EPOCH", EpochOf(2024, 5, 20)}});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "tfile: warning: TFILE.CFG line 1: INCLUDE \"65535\": read as -1 (only the low 16 "
            "bits count)\n"
            "tfile: warning: area -1 is left out: the area number is 0 or below\n");
  std::string listing = ReadFile(dir.At("ALLFILES.TXT"));
  EXPECT_NE(listing.find("\r\nAreanumber: 1\r\n\r\n| Nothing here yet\r\n"), std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("Areanumber: -1"), std::string::npos);
}

}  // namespace
