#include "platform/dir_cache.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (dirent* entry = readdir(fds))
    if (entry->d_name[0] != '.') ++count;
  closedir(fds);
  return count - 1;  // the one reading the list
}

struct CacheTest : ::testing::Test {
  TempDir root;
  ScopedVariable drive{"TFILE_DRIVE_C", root.path};
  FileSystem fs;

  int Find(const std::string& dosName) {
    FoundEntry found;
    return FindFirst(fs, dosName, kAttributeAll, found);
  }
};

TEST_F(CacheTest, SharedDirectoriesAreReadOnceAcrossAreas) {
  WriteFile(root.At("lists/area1.bbs"), "");
  WriteFile(root.At("lists/area2.bbs"), "");
  WriteFile(root.At("files/shared/game.zip"), "");
  for (const char* listing : {"C:\\LISTS\\AREA1.BBS", "C:\\LISTS\\AREA2.BBS"}) {
    EXPECT_EQ(FindFile(fs, listing), kDosOk);
    EXPECT_EQ(Find("C:\\FILES\\SHARED\\GAME.ZIP"), kDosOk);
    ReleaseAreaDirectories(fs.Cache);
  }
  EXPECT_EQ(fs.Cache.DirectoryReads, 4u);  // the drive, LISTS, FILES, SHARED
}

TEST_F(CacheTest, OverTheBudgetTheLeastRecentlyUsedGoFirstButNotTheAreasOwn) {
  for (const char* area : {"a", "b", "c"}) WriteFile(root.At(std::string("files/") + area + "/x.zip"), "");
  fs.Cache.Budget = 0;
  // Within one area nothing it used is released, whatever the budget.
  for (const char* name : {"C:\\FILES\\A\\X.ZIP", "C:\\FILES\\B\\X.ZIP", "C:\\FILES\\C\\X.ZIP"})
    EXPECT_EQ(Find(name), kDosOk);
  EXPECT_EQ(fs.Cache.DirectoryReads, 5u);
  EXPECT_EQ(Find("C:\\FILES\\A\\X.ZIP"), kDosOk);
  EXPECT_EQ(fs.Cache.DirectoryReads, 5u);
  // Once the area is done, everything over the budget goes.
  ReleaseAreaDirectories(fs.Cache);
  EXPECT_EQ(fs.Cache.Bytes, 0u);
  EXPECT_EQ(Find("C:\\FILES\\A\\X.ZIP"), kDosOk);
  EXPECT_EQ(fs.Cache.DirectoryReads, 8u);

  // With room for the drive, FILES and one of A and B (alike in size), the
  // older of them goes.
  ReleaseAllDirectories(fs.Cache);
  fs.Cache.Budget = SIZE_MAX;
  EXPECT_EQ(Find("C:\\FILES\\A\\X.ZIP"), kDosOk);
  fs.Cache.Budget = fs.Cache.Bytes;
  ReleaseAreaDirectories(fs.Cache);
  EXPECT_EQ(Find("C:\\FILES\\B\\X.ZIP"), kDosOk);
  ReleaseAreaDirectories(fs.Cache);
  uint64_t reads = fs.Cache.DirectoryReads;
  EXPECT_EQ(Find("C:\\FILES\\B\\X.ZIP"), kDosOk);  // the most recent stayed
  EXPECT_EQ(fs.Cache.DirectoryReads, reads);
  EXPECT_EQ(Find("C:\\FILES\\A\\X.ZIP"), kDosOk);  // the oldest went
  EXPECT_EQ(fs.Cache.DirectoryReads, reads + 1);
}

TEST_F(CacheTest, BudgetFromTheEnvironment) {
  ScopedVariable budget("TFILE_DIRECTORY_CACHE_BUDGET", "1000");
  EXPECT_EQ(MakeDirectoryCache().Budget, 1000u);
  budget.Set("lots");
  EXPECT_EQ(MakeDirectoryCache().Budget, kDefaultCacheBudget);
}

TEST_F(CacheTest, FewDescriptorsWhateverTheDepth) {
  std::string host = root.path, dos = "C:";
  for (int depth = 0; depth < 100; ++depth) {
    host += "/d" + std::to_string(depth);
    dos += "\\D" + std::to_string(depth);
    WriteFile(host + "/x.zip", "");
  }
  int before = OpenDescriptors();
  std::string walk = "C:";
  for (int depth = 0; depth < 100; ++depth) {
    walk += "\\D" + std::to_string(depth);
    EXPECT_EQ(Find(walk + "\\X.ZIP"), kDosOk) << walk;
  }
  EXPECT_EQ(fs.Cache.DirectoryReads, 101u);
  EXPECT_LE(OpenDescriptors() - before, static_cast<int>(kOpenDirectoryLimit));
  // Entries of a directory whose descriptor was closed are still examined.
  EXPECT_EQ(Find("C:\\D0\\X.ZIP"), kDosOk);
  EXPECT_EQ(fs.Cache.DirectoryReads, 101u);
}

}  // namespace
