// The start-up messages of TFILE.CFG's checks, through the real tfile.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Each start-up code prints its message, exits 0 and creates no file.

struct MessageCase {
  Lines lines;
  bool fileCfg;  // c/pb/ holds a FILECFG.PRO (c/pb/ itself always exists)
  std::optional<std::string> proboard;
  std::string message;
};

class StartupMessages : public testing::TestWithParam<MessageCase> {};

const std::string kNoInclude = "\aNo area's INCLUDEd!\n";
const std::string kNoPath = "\aProBoard Path not found!\n";
const std::string kNoFileCfg = "\aProBoard FILECFG.PRO file not found!\n";

TEST_P(StartupMessages, StopTheRunBeforeAnyFileIsMade) {
  const MessageCase& c = GetParam();
  TempDir dir;
  MakeDirectories(dir.At("c/pb"));
  if (c.fileCfg) WriteFile(dir.At("c/pb/FileCfg.Pro"), FileCfgBytes({{"A", "C:\\A.LST", "C:\\"}}));
  WriteFile(dir.At("TFILE.CFG"), CrLf(c.lines));
  const std::string before = ListDirectory(dir.path) + ListDirectory(dir.At("c/pb"));
  std::map<std::string, std::string> environment = {{"TFILE_DRIVE_C", dir.At("c")},
                                                    {"SOURCE_DATE_EPOCH", EpochOf(2024, 5, 20)}};
  if (c.proboard) environment["PROBOARD"] = *c.proboard;

  RunResult result = RunTfile(dir.path, {}, environment);

  EXPECT_EQ(result.out, c.message);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ListDirectory(dir.path) + ListDirectory(dir.At("c/pb")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Configuration, StartupMessages,
    testing::Values(
        MessageCase{{"PROBOARD_PATH C:\\PB", "NEWFILES NEW.TXT", "NEWDAYS 7"}, true, {},
                    kNoInclude},
        MessageCase{{"NEWDAYS 7"}, true, "C:\\PB", kNoInclude},
        MessageCase{{"PROBOARD_PATH C:\\NOWHERE"}, true, {}, kNoPath},
        MessageCase{{"PROBOARD_PATH C:\\NOWHERE", "INCLUDE 1"}, true, "C:\\NOWHERE", kNoPath},
        MessageCase{{"PROBOARD_PATH C:\\PB", "INCLUDE 1"}, false, {}, kNoFileCfg},
        MessageCase{{"PROBOARD_PATH C:\\PB"}, false, {}, kNoFileCfg},
        MessageCase{{}, true, "C:\\PB", kNoInclude},
        MessageCase{{}, true, {}, kNoPath},
        MessageCase{{}, false, "C:\\PB", kNoFileCfg}));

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
  EXPECT_EQ(result.err, "");
  std::string listing = ReadFile(dir.At("ALLFILES.TXT"));
  EXPECT_NE(listing.find("\r\nAreanumber: 1\r\n\r\n| Nothing here yet\r\n"), std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("Areanumber: -1"), std::string::npos);
}

}  // namespace
