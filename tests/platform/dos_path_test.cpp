/*
 * Checks how a DOS name is split into a host start directory and the components below it, and how
 * a path is parted into its directory and its last name. A drive letter is looked up in an
 * environment variable, TFILE_DRIVE_ followed by the letter, so the drive tests set or unset such
 * variables before they call. The larger sets of cases sit in tables, whose checks print the name
 * that failed.
 */
#include "platform/dos_path.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Sets an environment variable for one test and unsets it afterwards.

using Components = std::vector<std::string>;

TEST(SplitDosNameTest, StartAndComponents) {
  ScopedVariable drive("TFILE_DRIVE_C", "/srv/board");
  const struct {
    std::string dosName;
    std::string start;
    Components components;
  } cases[] = {
      {"c:\\pb\\files\\", "/srv/board", {"pb", "files"}},
      {"C:\\PB\\FILECFG.PRO", "/srv/board", {"PB", "FILECFG.PRO"}},
      {"C:NAME.TXT", "/srv/board", {"NAME.TXT"}},  // no current directory per drive
      {"C:\\", "/srv/board", {}},
      {"C:", "/srv/board", {}},
      {"\\lists\\ALLFILES.TXT", "/", {"lists", "ALLFILES.TXT"}},
      {"/lists/ALLFILES.TXT", "/", {"lists", "ALLFILES.TXT"}},
      {"LISTS\\ALLFILES.TXT", ".", {"LISTS", "ALLFILES.TXT"}},
      {"a/b\\c", ".", {"a", "b", "c"}},
      {"a\\\\b\\", ".", {"a", "b"}},
      {"..\\up.cfg", ".", {"..", "up.cfg"}},
      {"TFILE.CFG", ".", {"TFILE.CFG"}},
      {"1:\\x", ".", {"1:", "x"}},  // no drive letter
  };
  // Components keep the spelling they were given. Both separators part them, and a doubled or
  // trailing one adds no empty component, so the name with "a", two backslashes, "b" and a last
  // backslash gives just "a" and "b".
  for (const auto& test : cases) {
    HostName host = SplitDosName(test.dosName);
    EXPECT_TRUE(host.DriveMapped) << test.dosName;
    EXPECT_EQ(host.Start, test.start) << test.dosName;
    EXPECT_EQ(host.Components, test.components) << test.dosName;
  }
}

TEST(SplitDosNameTest, DriveWithoutMappingHoldsNothing) {
  unsetenv("TFILE_DRIVE_D");
  unsetenv("TFILE_DRIVE_d");
  HostName host = SplitDosName("D:\\PB\\FILECFG.PRO");
  EXPECT_FALSE(host.DriveMapped);
  // An empty value counts as no mapping, just as an unset variable does.
  ScopedVariable empty("TFILE_DRIVE_D", "");
  EXPECT_FALSE(SplitDosName("d:\\x").DriveMapped);
}

TEST(DriveMappingTest, EitherCaseOfTheLetterAndOfTheVariable) {
  {
    // The block ends this variable's life before the lower-case one is set.
    ScopedVariable upper("TFILE_DRIVE_E", "/e-drive");
    EXPECT_EQ(DriveMapping('e'), "/e-drive");
    EXPECT_EQ(DriveMapping('E'), "/e-drive");
  }
  ScopedVariable lower("TFILE_DRIVE_f", "/f-drive");
  EXPECT_EQ(DriveMapping('F'), "/f-drive");
  EXPECT_EQ(SplitDosName("F:\\X").Start, "/f-drive");
}

// The one place a path is parted into its directory and its last name.
TEST(PathPartsTest, ParentAndLastComponent) {
  const struct {
    std::string path, parent, base;
  } host[] = {
      {"/srv/pb/ALLFILES.TXT", "/srv/pb", "ALLFILES.TXT"},
      {"/ALLFILES.TXT", "/", "ALLFILES.TXT"},
      {"ALLFILES.TXT", ".", "ALLFILES.TXT"},
      {"pb/", "pb", ""},
  };
  for (const auto& c : host) {
    EXPECT_EQ(HostParentOf(c.path), c.parent) << c.path;
    EXPECT_EQ(HostBaseOf(c.path), c.base) << c.path;
  }
  // The prefix keeps its separator or colon as written, so prefix and last name joined give the
  // whole name again.
  const struct {
    std::string dosName, prefix;
  } dos[] = {
      {"C:\\PB\\ALLFILES.TXT", "C:\\PB\\"},
      {"C:/PB/ALLFILES.TXT", "C:/PB/"},
      {"C:ALLFILES.TXT", "C:"},
      {"\\ALLFILES.TXT", "\\"},
      {"ALLFILES.TXT", ""},
  };
  for (const auto& c : dos) EXPECT_EQ(DosPrefixOf(c.dosName), c.prefix) << c.dosName;
}

}  // namespace
