#include "platform/carried_entries.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// "keep.txt" and everything but "page.html" are someone else's; a
// directory or link named "page.html" is refused.
EntryClaim Claim(std::string_view name, bool isRegularFile) {
  if (name != "page.html") return EntryClaim::Carried;
  return isRegularFile ? EntryClaim::Ours : EntryClaim::Refused;
}

Fd OpenDirectory(const std::string& path) {
  return OpenPath(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

// Files, a dotfile, a directory with its mode and time, a link (to a
// directory outside: carried as the link, never followed) and a FIFO (never
// opened) go into the new version; the program's own file does not.
TEST(CarriedEntries, EveryKindIsCarriedUnchangedAndNothingIsFollowed) {
  TempDir dir;
  WriteFile(dir.At("old/page.html"), "old page");
  WriteFile(dir.At("old/robots.txt"), "User-agent: *\n");
  WriteFile(dir.At("old/.htaccess"), "Options -Indexes\n");
  WriteFile(dir.At("old/images/logo.png"), "PNG");
  WriteFile(dir.At("outside/secret.txt"), "secret");
  ASSERT_EQ(symlink(dir.At("outside").c_str(), dir.At("old/images/elsewhere").c_str()), 0);
  ASSERT_EQ(symlink("missing", dir.At("old/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.At("old/pipe").c_str(), 0640), 0);
  ASSERT_EQ(chmod(dir.At("old/images").c_str(), 0750), 0);
  bool root = geteuid() == 0;  // root keeps the owner of what it makes anew
  if (root) {
    ASSERT_EQ(chown(dir.At("old/images").c_str(), 65534, 65534), 0);
  }
  SetFileTime(dir.At("old/images"), LocalMoment(2020, 1, 2));
  MakeDirectories(dir.At("new"));
  WriteFile(dir.At("new/page.html"), "new page");

  Fd from = OpenDirectory(dir.At("old")), into = OpenDirectory(dir.At("new"));
  CarryFailure failure;
  ASSERT_TRUE(CarryEntries(from, dir.At("old"), into, Claim, failure))
      << DescribeCarryFailure(failure, true);
  EXPECT_EQ(ListDirectory(dir.At("new")),
            ".htaccess\ndangling\nimages\npage.html\npipe\nrobots.txt\n");
  EXPECT_EQ(ReadFile(dir.At("new/page.html")), "new page");
  EXPECT_EQ(ReadFile(dir.At("new/robots.txt")), "User-agent: *\n");
  EXPECT_EQ(ReadFile(dir.At("new/images/logo.png")), "PNG");
  EXPECT_EQ(StatOf(dir.At("new/robots.txt")).st_ino, StatOf(dir.At("old/robots.txt")).st_ino)
      << "a hard link where the file system allows one";
  EXPECT_EQ(ReadLink(dir.At("new/images/elsewhere")), dir.At("outside"));
  EXPECT_EQ(ReadLink(dir.At("new/dangling")), "missing");
  EXPECT_TRUE(S_ISFIFO(StatOf(dir.At("new/pipe")).st_mode));
  struct stat images = StatOf(dir.At("new/images"));
  EXPECT_EQ(images.st_mode & 07777, 0750u);
  EXPECT_EQ(images.st_mtime, LocalMoment(2020, 1, 2));
  if (root) {
    EXPECT_EQ(images.st_uid, 65534u);
  }
  EXPECT_EQ(ListDirectory(dir.At("outside")), "secret.txt\n");
  EXPECT_EQ(ListDirectory(dir.At("old")),
            ".htaccess\ndangling\nimages\npage.html\npipe\nrobots.txt\n");

  // Once the new version is in place the old one gives all of it up.
  SettleOldEntries(from, into, Claim);
  EXPECT_EQ(ListDirectory(dir.At("old")), "");
  EXPECT_EQ(ReadFile(dir.At("new/images/logo.png")), "PNG");
  EXPECT_EQ(ReadFile(dir.At("outside/secret.txt")), "secret");
}

// A refused name stops the carry; a check (no new version) looks at
// every directory without changing anything.
TEST(CarriedEntries, ARefusedNameStopsTheCarryAndACheckChangesNothing) {
  TempDir dir;
  WriteFile(dir.At("old/page.html/photo.jpg"), "picture");
  WriteFile(dir.At("old/keep/deeper/a.txt"), "a");
  Fd from = OpenDirectory(dir.At("old"));
  CarryFailure failure;
  EXPECT_FALSE(CarryEntries(from, dir.At("old"), Fd(), Claim, failure));
  EXPECT_EQ(DescribeCarryFailure(failure, false),
            "it holds page.html, which Tivok File did not write");
  ASSERT_EQ(rename(dir.At("old/page.html").c_str(), dir.At("old/photos").c_str()), 0);
  EXPECT_TRUE(CarryEntries(from, dir.At("old"), Fd(), Claim, failure));
  EXPECT_EQ(ListDirectory(dir.At("old")), "keep\nphotos\n");
}

// Another file system mounted below the old version is not carried.
TEST(CarriedEntries, AMountPointIsRefused) {
  TempDir dir;
  WriteFile(dir.At("old/images/logo.png"), "PNG");
  MakeDirectories(dir.At("old/images/cd"));
  if (mount("tfile-test", dir.At("old/images/cd").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::string Path;
    ~Unmount() { umount2(Path.c_str(), MNT_DETACH); }
  } unmount{dir.At("old/images/cd")};
  MakeDirectories(dir.At("new"));
  Fd from = OpenDirectory(dir.At("old")), into = OpenDirectory(dir.At("new"));
  CarryFailure failure;
  Fd none;  // a check
  for (const Fd* target : {&into, &none}) {
    EXPECT_FALSE(CarryEntries(from, dir.At("old"), *target, Claim, failure));
    EXPECT_EQ(DescribeCarryFailure(failure, target == &into),
              "it holds images/cd, a mount point, which cannot be carried into the new site");
  }
}

// After the exchange: what came into the old version since the carry is
// carried then; what changed after it was copied, and a refused name,
// stay where they are (and so does the directory holding them).
TEST(CarriedEntries, SettlingCarriesLateEntriesAndKeepsWhatDiffers) {
  TempDir dir;
  WriteFile(dir.At("old/page.html"), "old page");
  WriteFile(dir.At("old/late.txt"), "late");
  WriteFile(dir.At("old/sub/late.png"), "late picture");
  WriteFile(dir.At("old/edited.txt"), "edited since its copy");
  WriteFile(dir.At("old/area.html/x"), "x");
  WriteFile(dir.At("new/page.html"), "new page");
  WriteFile(dir.At("new/edited.txt"), "as copied");
  MakeDirectories(dir.At("new/sub"));
  Fd from = OpenDirectory(dir.At("old")), into = OpenDirectory(dir.At("new"));
  SettleOldEntries(from, into, [](std::string_view name, bool isRegularFile) {
    if (name == "area.html") return EntryClaim::Refused;
    return Claim(name, isRegularFile);
  });
  EXPECT_EQ(ListDirectory(dir.At("old")), "area.html\nedited.txt\n");
  EXPECT_EQ(ReadFile(dir.At("old/edited.txt")), "edited since its copy");
  EXPECT_EQ(ReadFile(dir.At("new/edited.txt")), "as copied");
  EXPECT_EQ(ReadFile(dir.At("new/late.txt")), "late");
  EXPECT_EQ(ReadFile(dir.At("new/sub/late.png")), "late picture");
  EXPECT_EQ(ReadFile(dir.At("new/page.html")), "new page");
}

}  // namespace
