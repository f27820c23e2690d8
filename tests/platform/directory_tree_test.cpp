#include "platform/directory_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// A tree with a link to a directory outside it: the tree goes, the link
// with it, and what the link names stays whole.
TEST(DirectoryTree, RemovesATreeWithoutFollowingItsLinks) {
  TempDir dir;
  WriteFile(dir.At("tree/a.txt"), "a");
  WriteFile(dir.At("tree/sub/deeper/b.txt"), "b");
  WriteFile(dir.At("outside/keep.txt"), "keep");
  ASSERT_EQ(symlink(dir.At("outside").c_str(), dir.At("tree/link").c_str()), 0);
  ASSERT_EQ(symlink(dir.At("outside/keep.txt").c_str(), dir.At("tree/sub/file-link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.At("tree/fifo").c_str(), 0600), 0);

  Fd top = OpenPath(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ReadDirectoryEntries(top, entries), 0);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"outside", "tree"}));

  EXPECT_EQ(RemoveTreeAt(top, "tree"), 0);
  EXPECT_EQ(ListDirectory(dir.path), "outside\n");
  EXPECT_EQ(ReadFile(dir.At("outside/keep.txt")), "keep");
  EXPECT_EQ(RemoveTreeAt(top, "tree"), 0) << "a name already gone is no failure";
}

// A link given as the tree itself is removed as a link.
TEST(DirectoryTree, ALinkAsTheTreeIsRemovedItself) {
  TempDir dir;
  WriteFile(dir.At("outside/keep.txt"), "keep");
  ASSERT_EQ(symlink(dir.At("outside").c_str(), dir.At("site").c_str()), 0);
  Fd top = OpenPath(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(RemoveTreeAt(top, "site"), 0);
  EXPECT_EQ(ListDirectory(dir.path), "outside\n");
  EXPECT_EQ(ListDirectory(dir.At("outside")), "keep.txt\n");

  Fd outside = OpenPath(dir.At("outside").c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(RemoveContents(outside), 0);
  EXPECT_EQ(ListDirectory(dir.At("outside")), "");
}

// Another file system mounted inside the tree is not entered: what is on
// it stays, and so does the directory that holds it.
TEST(DirectoryTree, DoesNotLeaveItsFileSystem) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  TempDir dir;
  WriteFile(dir.At("tree/a.txt"), "a");
  ASSERT_EQ(mkdir(dir.At("tree/mounted").c_str(), 0755), 0);
  std::string mount = "mount -t tmpfs none " + dir.At("tree/mounted") + " 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteFile(dir.At("tree/mounted/other.txt"), "other");
  Fd top = OpenPath(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(RemoveTreeAt(top, "tree"), EXDEV);
  EXPECT_EQ(ReadFile(dir.At("tree/mounted/other.txt")), "other");
  EXPECT_FALSE(PathExists(dir.At("tree/a.txt")));
  EXPECT_EQ(std::system(("umount " + dir.At("tree/mounted")).c_str()), 0);
}

}  // namespace
