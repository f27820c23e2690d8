#include "web/site_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// What the run's message says after "HTML_DIR <name>: ".
std::string ProblemOf(const SiteDirectory& site) {
  std::string text = DescribeSiteFailure(site);
  std::string prefix = "HTML_DIR " + site.Name + ": ";
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

// Prepares the site, puts one page into the new copy and commits it.
bool Publish(FileSystem& fs, const std::string& dosName, const std::string& page) {
  SiteDirectory site;
  if (!PrepareSiteDirectory(fs, dosName, site)) {
    ADD_FAILURE() << ProblemOf(site);
    return false;
  }
  WriteFile(site.Temporary.Path + "/index.html", page);
  return CommitSiteDirectory(site);
}

TEST(SiteDirectory, FirstUseCreatesTheSiteWithItsMark) {
  TempDir dir;
  FileSystem fs;
  ASSERT_TRUE(Publish(fs, dir.At("Web"), "one"));
  EXPECT_EQ(ListDirectory(dir.path), "Web\n");
  EXPECT_EQ(ListDirectory(dir.At("Web")), ".tfile-site\nindex.html\n");
  // The next run finds it (in any case) and replaces all of it.
  FileSystem next;
  ASSERT_TRUE(Publish(next, dir.At("WEB"), "two"));
  EXPECT_EQ(ListDirectory(dir.path), "Web\n");
  EXPECT_EQ(ReadFile(dir.At("Web/index.html")), "two");
}

TEST(SiteDirectory, AnEmptyDirectoryIsTakenAndKeepsItsMode) {
  TempDir dir;
  MakeDirectories(dir.At("web"));
  chmod(dir.At("web").c_str(), 0750);
  FileSystem fs;
  ASSERT_TRUE(Publish(fs, dir.At("web"), "page"));
  struct stat info {};
  ASSERT_EQ(stat(dir.At("web").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
}

// One of the program's names in a directory without its mark: not a site
// it wrote, refused, and nothing in it or beside it changes.
TEST(SiteDirectory, AnUnmarkedDirectoryWithAPageNameIsRefused) {
  TempDir dir;
  WriteFile(dir.At("web/index.html"), "mine");
  WriteFile(dir.At("web/robots.txt"), "User-agent: *\n");
  FileSystem fs;
  SiteDirectory site;
  EXPECT_FALSE(PrepareSiteDirectory(fs, dir.At("web"), site));
  EXPECT_EQ(ProblemOf(site),
            "it holds index.html but no .tfile-site: it is not a directory Tivok File wrote");
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
  EXPECT_EQ(ListDirectory(dir.At("web")), "index.html\nrobots.txt\n");
  EXPECT_EQ(ReadFile(dir.At("web/index.html")), "mine");
}

// A directory of the sysop's own files (no page name in it) becomes the
// site, and the files stay in it.
TEST(SiteDirectory, AnUnmarkedDirectoryOfOtherFilesIsTakenAndKeepsThem) {
  TempDir dir;
  WriteFile(dir.At("web/notes.txt"), "mine");
  WriteFile(dir.At("web/area-x.html"), "not a page name");
  FileSystem fs;
  ASSERT_TRUE(Publish(fs, dir.At("web"), "page"));
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
  EXPECT_EQ(ListDirectory(dir.At("web")), ".tfile-site\narea-x.html\nindex.html\nnotes.txt\n");
  EXPECT_EQ(ReadFile(dir.At("web/notes.txt")), "mine");
  EXPECT_EQ(ReadFile(dir.At("web/area-x.html")), "not a page name");
}

// Under one of the site's own names, anything but a plain file is not the
// program's: a directory holding the sysop's photos, a FIFO, a link.
TEST(SiteDirectory, AnEntryOfTheWrongKindUnderAPageNameIsRefused) {
  enum Kind { kDirectory, kFifo, kLink };
  struct Case {
    Kind kind;
    const char* name;
  };
  const Case kCases[] = {{kDirectory, "area-99.html"}, {kFifo, "index.html"}, {kLink, "tfile.css"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.At("web/.tfile-site"), "");
    WriteFile(dir.At("photo.jpg"), "picture");
    std::string path = dir.At("web/") + c.name;
    if (c.kind == kDirectory) WriteFile(path + "/photo.jpg", "picture");
    int made = c.kind == kFifo   ? mkfifo(path.c_str(), 0600)
               : c.kind == kLink ? symlink(dir.At("photo.jpg").c_str(), path.c_str())
                                 : 0;
    ASSERT_EQ(made, 0);
    FileSystem fs;
    SiteDirectory site;
    EXPECT_FALSE(PrepareSiteDirectory(fs, dir.At("web"), site));
    EXPECT_EQ(ProblemOf(site),
              std::string("it holds ") + c.name + ", which Tivok File did not write");
    EXPECT_EQ(ListDirectory(dir.path), "photo.jpg\nweb\n");
    EXPECT_EQ(ListDirectory(dir.At("web")), ".tfile-site\n" + std::string(c.name) + "\n");
    if (c.kind == kDirectory) {
      EXPECT_EQ(ReadFile(path + "/photo.jpg"), "picture");
    }
  }
}

// The old site is looked at again at the commit: a file put into it while
// the run wrote the new one is carried into the new site; a directory
// under a page name refuses the commit and is not deleted.
TEST(SiteDirectory, WhatIsAddedDuringTheRunIsSeenAtTheCommit) {
  TempDir dir;
  FileSystem fs;
  ASSERT_TRUE(Publish(fs, dir.At("web"), "old"));
  SiteDirectory site;
  ASSERT_TRUE(PrepareSiteDirectory(fs, dir.At("web"), site));
  WriteFile(site.Temporary.Path + "/index.html", "new");
  WriteFile(dir.At("web/robots.txt"), "User-agent: *\n");
  ASSERT_TRUE(CommitSiteDirectory(site));
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
  EXPECT_EQ(ReadFile(dir.At("web/index.html")), "new");
  EXPECT_EQ(ReadFile(dir.At("web/robots.txt")), "User-agent: *\n");

  ASSERT_TRUE(PrepareSiteDirectory(fs, dir.At("web"), site));
  WriteFile(site.Temporary.Path + "/index.html", "newer");
  WriteFile(dir.At("web/area-99.html/photo.jpg"), "picture");
  EXPECT_FALSE(CommitSiteDirectory(site));
  EXPECT_EQ(ProblemOf(site), "it holds area-99.html, which Tivok File did not write");
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
  EXPECT_EQ(ReadFile(dir.At("web/index.html")), "new");
  EXPECT_EQ(ReadFile(dir.At("web/area-99.html/photo.jpg")), "picture");
}

TEST(SiteDirectory, AFileOrAMissingParentIsRefused) {
  TempDir dir;
  WriteFile(dir.At("web"), "a file");
  FileSystem fs;
  SiteDirectory site;
  EXPECT_FALSE(PrepareSiteDirectory(fs, dir.At("web"), site));
  EXPECT_EQ(ProblemOf(site), "cannot use it: Not a directory");
  EXPECT_FALSE(PrepareSiteDirectory(fs, dir.At("missing/web"), site));
  EXPECT_EQ(ProblemOf(site), "cannot find its parent directory: No such file or directory");
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
}

TEST(SiteDirectory, ASymlinkedSiteKeepsItsLink) {
  TempDir dir;
  MakeDirectories(dir.At("real"));
  MakeDirectories(dir.At("real/site"));
  ASSERT_EQ(symlink("real/site", dir.At("web").c_str()), 0);
  FileSystem fs;
  ASSERT_TRUE(Publish(fs, dir.At("web"), "one"));
  ASSERT_TRUE(Publish(fs, dir.At("web"), "two"));
  EXPECT_EQ(ReadLink(dir.At("web")), "real/site");
  EXPECT_EQ(ReadFile(dir.At("web/index.html")), "two");
  EXPECT_EQ(ListDirectory(dir.At("real")), "site\n");
}

TEST(SiteDirectory, AbandonedCopyLeavesTheOldSite) {
  TempDir dir;
  FileSystem fs;
  ASSERT_TRUE(Publish(fs, dir.At("web"), "old"));
  SiteDirectory site;
  ASSERT_TRUE(PrepareSiteDirectory(fs, dir.At("web"), site));
  WriteFile(site.Temporary.Path + "/index.html", "new");
  AbandonSiteDirectory(site);
  EXPECT_EQ(ListDirectory(dir.path), "web\n");
  EXPECT_EQ(ReadFile(dir.At("web/index.html")), "old");
}

TEST(SiteDirectory, SiteFileNames) {
  for (const char* name : {".tfile-site", "index.html", "new.html", "tfile.css", "tfile.js",
                           "area-1.html", "area-32767.html", "area-7-2.html", "new-2.html",
                           "new.atom", "search-1.js"})
    EXPECT_TRUE(IsSiteFileName(name)) << name;
  for (const char* name : {"area-.html", "area-1.htm", "area-1a.html", "Index.html", "x",
                           "area-1-.html", "area--2.html", "area-1-2-3.html", "new-1-2.html",
                           "new-.html", "search-.js", "search-1.html", "robots.txt"})
    EXPECT_FALSE(IsSiteFileName(name)) << name;
}

}  // namespace
