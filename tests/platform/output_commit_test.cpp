#include "platform/output_commit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

struct DirectoryCase {
  const char* fault;  // TFILE_TEST_FAULT
  bool replaced;
};

// A directory (a web site) replaced together with a file, by the exchange
// and by the fallback for file systems without it; when the file's
// replacement fails, the old directory is back whole.
TEST(OutputCommitTest, DirectoryAndFileAreReplacedTogetherOrNotAtAll) {
  const DirectoryCase cases[] = {{"", true},
                                 {"no-exchange", true},
                                 {"exchange-2", false},
                                 {"no-exchange,exchange-2", false}};
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.fault);
    ScopedVariable fault("TFILE_TEST_FAULT", std::string(c.fault));
    TempDir dir;
    WriteFile(dir.At("web/index.html"), "old site");
    WriteFile(dir.At("web/area/1.html"), "old area");
    WriteFile(dir.At("ALLFILES.TXT"), "old listing");

    OutputTemporary site, listing;
    int errorNumber = 0, fd = -1;
    ASSERT_TRUE(CreateTemporaryDirectory(dir.At("web"), site, errorNumber)) << errorNumber;
    ASSERT_TRUE(CreateTemporaryFile(dir.At("ALLFILES.TXT"), 0644, listing, fd, errorNumber));
    ASSERT_EQ(write(fd, "new listing", 11), 11);
    close(fd);
    WriteFile(site.Path + "/index.html", "new site");

    CommitError error;
    bool committed = CommitOutputs({{site.Path, dir.At("web"), true},
                                    {listing.Path, dir.At("ALLFILES.TXT"), false}},
                                   error);
    EXPECT_EQ(committed, c.replaced);
    if (committed) {
      ReleaseTemporary(site);
      ReleaseTemporary(listing);
      EXPECT_EQ(ListDirectory(dir.At("web")), "index.html\n");
      EXPECT_EQ(ReadFile(dir.At("web/index.html")), "new site");
      EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "new listing");
    } else {
      EXPECT_EQ(error.Index, 1);
      EXPECT_EQ(error.ErrorNumber, EPERM);
      EXPECT_TRUE(error.OldKept);
      RemoveTemporary(site);
      RemoveTemporary(listing);
      EXPECT_EQ(ReadFile(dir.At("web/area/1.html")), "old area");
      EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "old listing");
    }
    EXPECT_EQ(ListDirectory(dir.path), "ALLFILES.TXT\nweb\n");
  }
}

}  // namespace
