#include "util/path_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "platform/ascii.h"
#include "util/text.h"
#include "support/scoped_variable.h"

namespace {

// Sets an environment variable for one test and unsets it afterwards.

// Drive C: of a small board whose host names are not in capitals.
struct Board {
  TempDir root;
  ScopedVariable drive{"TFILE_DRIVE_C", root.path};
  Board() {
    MakeDirectories(root.At("pb/Files"));
    WriteFile(root.At("pb/FileCfg.pro"), std::string(266, '\0'));
    WriteFile(root.At("cfg/tfile.cfg"), "PROBOARD_PATH C:\\PB\r\n");
    chmod(root.At("cfg/tfile.cfg").c_str(), 0444);
    WriteFile(root.At("plain.txt"), "x");
    EXPECT_EQ(mkfifo(root.At("pb/pipe").c_str(), 0666), 0);
    EXPECT_EQ(symlink("nowhere", root.At("pb/broken").c_str()), 0);
  }
};

TEST(CheckDirectoryTest, PresenceAndNormalisedPath) {
  Board board;
  unsetenv("TFILE_DRIVE_D");
  FileSystem fs;
  const struct {
    std::string path;
    bool present;
    std::string normalised;
  } cases[] = {
      {"c:\\pb\\files\\", true, "C:\\PB\\FILES\\"},
      {"c:\\pb\\files", true, "C:\\PB\\FILES\\"},
      {"C:\\PB\\FILES\\", true, "C:\\PB\\FILES\\"},
      {"c:\\pb\\nothere", false, "C:\\PB\\NOTHERE\\"},  // no more files (18)
      {"c:\\nodir\\files\\", false, "C:\\NODIR\\FILES\\"},  // path not found (3)
      {"d:\\pb\\", false, "D:\\PB\\"},  // a drive with no mapping holds nothing
      {"c:\\plain.txt", true, "C:\\PLAIN.TXT\\"},  // an ordinary file passes too
      {"c:\\pb\\broken", false, "C:\\PB\\BROKEN\\"},
      {"c:\\pb\\files\\..", true, "C:\\PB\\FILES\\..\\"},
      {"", false, "\\"},
      {"\\", false, "\\"},
  };
  for (const auto& test : cases) {
    PathCheck check = CheckDirectory(fs, test.path);
    EXPECT_EQ(check.Present, test.present) << test.path;
    EXPECT_EQ(check.Path, test.normalised) << test.path;
  }
}

TEST(CheckDirectoryTest, HostAbsolutePathInAnotherCase) {
  Board board;
  FileSystem fs;
  std::string path = AsciiUpper(board.root.path) + "/PB/FILES";
  EXPECT_TRUE(CheckDirectory(fs, path).Present) << path;
}

TEST(CheckFileTest, PresenceAndNormalisedName) {
  Board board;
  FileSystem fs;
  const struct {
    std::string name;
    bool present;
    std::string normalised;
  } cases[] = {
      {"c:\\pb\\filecfg.pro", true, "C:\\PB\\FILECFG.PRO"},
      {"C:\\CFG\\TFILE.CFG", true, "C:\\CFG\\TFILE.CFG"},  // read-only
      {"c:\\pb\\missing.pro", false, "C:\\PB\\MISSING.PRO"},  // file not found (2)
      {"c:\\nodir\\filecfg.pro", false, "C:\\NODIR\\FILECFG.PRO"},  // path not found (3)
      {"d:\\filecfg.pro", false, "D:\\FILECFG.PRO"},
      {"c:\\pb\\broken", false, "C:\\PB\\BROKEN"},
      // There but refusing to be opened as a file (access denied): present.
      {"c:\\pb\\files", true, "C:\\PB\\FILES"},
      {"c:\\pb\\pipe", true, "C:\\PB\\PIPE"},
      // The empty name is standard input.
      {"", true, ""},
  };
  for (const auto& test : cases) {
    PathCheck check = CheckFile(fs, test.name);
    EXPECT_EQ(check.Present, test.present) << test.name;
    EXPECT_EQ(check.Path, test.normalised) << test.name;
  }
}

TEST(FileExistsTest, OnlyFilesThatOpenForReading) {
  Board board;
  FileSystem fs;
  const struct {
    std::string name;
    bool exists;
  } cases[] = {
      {"C:\\CFG\\TFILE.CFG", true},  // read-only: the program never writes it
      {"c:\\cfg\\tfile.cfg", true},
      {"C:\\PB\\FILECFG.PRO", true},
      {"", false},
      {"c:\\cfg\\missing.cfg", false},
      {"c:\\nodir\\tfile.cfg", false},
      {"c:\\pb\\files", false},
      {"c:\\pb\\pipe", false},
      {"c:\\pb\\broken", false},
  };
  for (const auto& test : cases) EXPECT_EQ(FileExists(fs, test.name), test.exists) << test.name;
}

TEST(FileExistsTest, AnswersForItsOwnNameAfterAnEarlierFailure) {
  Board board;
  FileSystem fs;
  EXPECT_FALSE(CheckFile(fs, "c:\\nodir\\x.cfg").Present);
  EXPECT_FALSE(FileExists(fs, "c:\\cfg\\missing.cfg"));
  EXPECT_TRUE(FileExists(fs, "c:\\cfg\\tfile.cfg"));
  EXPECT_TRUE(CheckFile(fs, "c:\\cfg\\tfile.cfg").Present);
}

}  // namespace
