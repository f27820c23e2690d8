/*
 * Runs searches and opens against real temporary directories and checks the DOS result codes and
 * the entries that come back. A test typically maps drive C: to a fresh directory, fills it with
 * files, links or pipes, and then asks a FileSystem for names in DOS spelling. A FileSystem keeps
 * state between calls, a directory cache and a Failure, so the order of calls within a test
 * matters.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wildcard.h"
#include "support/temp_dir.h"
#include "support/scoped_variable.h"

namespace {

// Sets an environment variable for one test and unsets it afterwards.

// A temporary directory that is drive C: for one test.
struct DriveC {
  // The order of the members matters: drive is built from root.path, so root must come first.
  // Destruction runs the other way, and the variable is gone before the directory is.
  TempDir root;
  ScopedVariable drive{"TFILE_DRIVE_C", root.path};
};

std::string ReadAll(int fd) {
  std::string content;
  char buffer[256];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    content.append(buffer, static_cast<size_t>(got));
  return content;
}

// The content of the file that opening dosName reaches, or "<code N>", or
// for a read fault "<code 30: REASON>".
std::string OpenedContent(FileSystem& fs, const std::string& dosName) {
  OpenedInput input;
  int code = OpenForReading(fs, dosName, input);
  // Several causes share code 30, a directory and a lack of descriptors among them, so the errno
  // text is what tells them apart in the expected strings.
  if (code == kDosReadFault)
    return "<code 30: " + std::string(std::strerror(input.Failure.Errno)) + ">";
  if (code != kDosOk) return "<code " + std::to_string(code) + ">";
  return ReadAll(input.Fd.Get());
}

TEST(FindFirstTest, ResultCodesAndTheEntryFound) {
  DriveC c;
  WriteFile(c.root.At("pb/Files/New.zip"), std::string(1500, 'z'));
  // The odd second shows the rounding: DOS time counts in steps of two seconds, so 31 is stored as
  // 15.
  SetFileTime(c.root.At("pb/Files/New.zip"), LocalMoment(2024, 2, 29, 13, 45, 31));
  WriteFile(c.root.At("plain.txt"), "x");
  FileSystem fs;

  FoundEntry found;
  ASSERT_EQ(FindFirst(fs, "C:\\PB\\FILES\\NEW.ZIP", kAttributeAll, found), kDosOk);
  EXPECT_EQ(found.Name, "New.zip");
  EXPECT_EQ(found.Size, 1500u);
  // 2024-02-29: (44 * 512 + 2 * 32 + 29) = 0x585D; 13:45:31: 13 * 2048 + 45 * 32 + 15 = 0x6DAF.
  EXPECT_EQ(found.Stamp, 0x585D6DAFu);
  EXPECT_FALSE(found.IsDirectory);

  // A missing last name means no more files, while a missing directory on the way to it means path
  // not found.
  const struct {
    std::string dosName;
    int code;
  } cases[] = {
      {"c:\\pb\\files", kDosOk},
      {"c:\\pb\\files\\old.zip", kDosNoMoreFiles},
      {"c:\\pb\\nothere", kDosNoMoreFiles},
      {"c:\\nodir\\files", kDosPathNotFound},
      {"c:\\nodir\\deeper\\files", kDosPathNotFound},
      {"c:\\plain.txt\\inside", kDosPathNotFound},  // a file on the way is no directory
      {"d:\\pb", kDosPathNotFound},                 // no mapping for drive D
      {"", kDosPathNotFound},
      {c.root.path + "/pb/Files/New.zip", kDosOk},  // a host absolute name
  };
  // The directory attribute adds directories to a search and does not shut files out: the host
  // absolute name at the end of the table is a plain file and is still found.
  for (const auto& test : cases)
    EXPECT_EQ(FindFirst(fs, test.dosName, kAttributeDirectory, found), test.code) << test.dosName;
}

TEST(FindFirstTest, DriveMappedToAMissingDirectoryIsPathNotFound) {
  TempDir root;
  // The drive has a mapping here, but the directory it names was not made; the result is the same
  // as for an unmapped drive.
  ScopedVariable drive("TFILE_DRIVE_C", root.At("gone"));
  FileSystem fs;
  FoundEntry found;
  EXPECT_EQ(FindFirst(fs, "C:\\PB", kAttributeDirectory, found), kDosPathNotFound);
}

TEST(FindFirstTest, DirectoriesNeedTheDirectoryAttribute) {
  DriveC c;
  MakeDirectories(c.root.At("pb/AAA"));
  WriteFile(c.root.At("pb/bbb"), "");
  FileSystem fs;
  FoundEntry found;
  EXPECT_EQ(FindFirst(fs, "C:\\PB\\AAA", 0, found), kDosNoMoreFiles);
  ASSERT_EQ(FindFirst(fs, "C:\\PB\\AAA", kAttributeDirectory, found), kDosOk);
  EXPECT_TRUE(found.IsDirectory);
  // AAA sorts before bbb, so without the attribute the search has to pass over the directory to
  // reach the file. With kAttributeAll below, the directory comes first.
  ASSERT_EQ(FindFirst(fs, "C:\\PB\\*.*", 0, found), kDosOk);
  EXPECT_EQ(found.Name, "bbb");
  ASSERT_EQ(FindFirst(fs, "C:\\PB\\*.*", kAttributeAll, found), kDosOk);
  EXPECT_EQ(found.Name, "AAA");
}

TEST(FindFirstTest, DotAndDotDotNameExistingDirectories) {
  DriveC c;
  MakeDirectories(c.root.At("bbs/pb"));
  FileSystem fs;
  FoundEntry found;
  EXPECT_EQ(FindFirst(fs, "C:\\BBS\\PB\\..", kAttributeDirectory, found), kDosOk);
  EXPECT_TRUE(found.IsDirectory);
  EXPECT_EQ(FindFirst(fs, "C:\\BBS\\.", kAttributeDirectory, found), kDosOk);
  EXPECT_EQ(FindFirst(fs, "C:\\BBS\\PB\\..", 0, found), kDosNoMoreFiles);
  // The name is not shortened as text: NOPE must exist before the ".." after it can count.
  EXPECT_EQ(FindFirst(fs, "C:\\NOPE\\..", kAttributeDirectory, found), kDosPathNotFound);
}

TEST(FindFirstTest, WildcardTakesTheExactSpellingElseTheFirstUpperCasedName) {
  // An empty found stands for no match. In the README.TXT case both files have the same
  // upper-cased name and neither is spelled like the pattern, so byte order decides: "R" (0x52) is
  // below "r" (0x72), which gives ReadMe.txt. In the FILE?.* case file.arj would sort first, since
  // "." is below "1", so its absence shows that "?" has to match a character.
  const struct {
    std::vector<std::string> names;
    std::string pattern, found;
  } cases[] = {
      // By upper-cased name B.ZIP comes before C.ZIP, though "C" < "b" as bytes.
      {{"C.ZIP", "b.zip", "d.zip"}, "*.ZIP", "b.zip"},
      {{"_x.zip", "a.zip"}, "*.ZIP", "a.zip"},  // "A" < "_" once upper-cased
      {{"file2.zip", "FILE1.ZIP", "file.arj"}, "FILE?.*", "FILE1.ZIP"},
      {{"readme.txt", "README.TXT", "ReadMe.txt"}, "readme.txt", "readme.txt"},
      {{"readme.txt", "README.TXT", "ReadMe.txt"}, "ReadMe.txt", "ReadMe.txt"},
      {{"readme.txt", "ReadMe.txt"}, "README.TXT", "ReadMe.txt"},
      {{"a.txt"}, "*.ZIP", ""},
  };
  for (const auto& test : cases) {
    DriveC c;
    // Each file holds its own name, so the content read later tells which of several spellings was
    // opened.
    for (const std::string& name : test.names) WriteFile(c.root.At("files/" + name), name);
    FileSystem fs;
    FoundEntry found;
    int code = FindFirst(fs, "C:\\FILES\\" + test.pattern, kAttributeAll, found);
    if (test.found.empty()) {
      EXPECT_EQ(code, kDosNoMoreFiles) << test.pattern;
      continue;
    }
    ASSERT_EQ(code, kDosOk) << test.pattern;
    EXPECT_EQ(found.Name, test.found) << test.pattern;
    // For a name without wildcards, opening must reach the very file that the search reported.
    if (!HasWildcard(test.pattern)) {
      EXPECT_EQ(OpenedContent(fs, "C:\\FILES\\" + test.pattern), test.found) << test.pattern;
    }
  }
}

TEST(OpenForReadingTest, ResultCodes) {
  DriveC c;
  WriteFile(c.root.At("Cfg/tfile.cfg"), "PROBOARD_PATH C:\\PB\r\n");
  chmod(c.root.At("Cfg/tfile.cfg").c_str(), 0444);
  MakeDirectories(c.root.At("pb"));
  ASSERT_EQ(mkfifo(c.root.At("pb/pipe").c_str(), 0666), 0);
  // The link's target does not exist, so the name is listed in its directory and yet opening it
  // gives code 2, as for a missing file.
  ASSERT_EQ(symlink("nowhere", c.root.At("pb/broken").c_str()), 0);
  FileSystem fs;
  const struct {
    std::string dosName;
    std::string opened;
  } cases[] = {
      {"C:\\CFG\\TFILE.CFG", "PROBOARD_PATH C:\\PB\r\n"},  // read-only is fine
      {"c:\\cfg\\missing.cfg", "<code 2>"},
      {"c:\\nodir\\tfile.cfg", "<code 3>"},
      {"d:\\tfile.cfg", "<code 3>"},
      {"c:\\pb", "<code 30: Is a directory>"},
      // A FIFO is refused at once, without waiting.
      {"c:\\pb\\pipe", "<code 30: Operation not supported>"},
      {"c:\\pb\\broken", "<code 2>"},
      {"C:\\", "<code 30: Is a directory>"},
  };
  for (const auto& test : cases) EXPECT_EQ(OpenedContent(fs, test.dosName), test.opened) << test.dosName;
}

TEST(OpenForReadingTest, TooManyOpenFilesIsAFailureNamedAsSuch) {
  DriveC c;
  WriteFile(c.root.At("lists/games.lst"), "GAME.ZIP A game\r\n");
  FileSystem fs;
  // With the directory cached beforehand, the descriptor that runs out is the one for the file
  // itself, and Failure.Path below names that file.
  ASSERT_EQ(FindFile(fs, "C:\\LISTS\\GAMES.LST"), kDosOk);  // the directory is cached
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  // Only the soft limit is lowered. It keeps the loop below short, and because the hard limit is
  // unchanged, the saved value can be set again without privileges.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> spare;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) spare.push_back(fd);
  std::string opened = OpenedContent(fs, "C:\\LISTS\\GAMES.LST");
  // Descriptors and limit are given back before the checks, since the second open and the removal
  // of the temporary directory need descriptors too.
  for (int fd : spare) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(opened, "<code 30: Too many open files>");
  EXPECT_EQ(fs.Failure.Path, c.root.At("lists/games.lst"));
  // The failure does not stick: the same FileSystem opens the file once descriptors are free.
  EXPECT_EQ(OpenedContent(fs, "C:\\LISTS\\GAMES.LST"), "GAME.ZIP A game\r\n");
}

TEST(FindFileTest, PresenceFromTheDirectoryWithoutOpening) {
  DriveC c;
  WriteFile(c.root.At("pb/FileCfg.pro"), "");
  ASSERT_EQ(mkfifo(c.root.At("pb/pipe").c_str(), 0666), 0);
  ASSERT_EQ(symlink("nowhere", c.root.At("pb/broken").c_str()), 0);
  MakeDirectories(c.root.At("pb/sub"));
  FileSystem fs;
  const struct {
    std::string dosName;
    int code;
  } cases[] = {
      {"C:\\PB\\FILECFG.PRO", kDosOk},
      {"C:\\PB\\PIPE", kDosOk},  // there; its reader refuses it
      {"C:\\PB\\SUB", kDosOk},
      {"C:\\PB\\BROKEN", kDosFileNotFound},
      {"C:\\PB\\MISSING", kDosFileNotFound},
      {"C:\\NODIR\\X", kDosPathNotFound},
      {"D:\\X", kDosPathNotFound},
      {"", kDosOk},  // standard input
  };
  for (const auto& test : cases) EXPECT_EQ(FindFile(fs, test.dosName), test.code) << test.dosName;
  // Names that were not found are plain answers and leave no failure behind in the FileSystem.
  EXPECT_FALSE(Failed(fs.Failure));
}

TEST(OpenForReadingTest, EmptyNameOpensAndYieldsNothing) {
  FileSystem fs;
  OpenedInput input;
  EXPECT_EQ(OpenForReading(fs, "", input), kDosOk);
  // A result of kDosOk does not by itself mean that there is a descriptor to read from.
  EXPECT_FALSE(input.Fd.IsOpen());
}

TEST(DirectoryCacheTest, OffSeesEntriesMadeAfterAnEarlierSearch) {
  DriveC c;
  WriteFile(c.root.At("files/first.zip"), "");
  // The variable is set only while the FileSystem is built and is gone before the first search, so
  // the setting has to be taken at construction.
  FileSystem fs = [] {
    ScopedVariable off("TFILE_DIRECTORY_CACHE", "off");
    return FileSystem{};
  }();
  FoundEntry found;
  ASSERT_EQ(FindFirst(fs, "C:\\FILES\\FIRST.ZIP", kAttributeAll, found), kDosOk);
  // This search misses before the file is made. If its listing of the directory were kept, the
  // same search after the write would miss again.
  EXPECT_EQ(FindFirst(fs, "C:\\FILES\\LATER.ZIP", kAttributeAll, found), kDosNoMoreFiles);
  WriteFile(c.root.At("files/later.zip"), "");
  EXPECT_EQ(FindFirst(fs, "C:\\FILES\\LATER.ZIP", kAttributeAll, found), kDosOk);
  EXPECT_EQ(OpenedContent(fs, "C:\\FILES\\LATER.ZIP"), "");
}

}  // namespace
