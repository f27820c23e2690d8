/*
 * Checks the ZIP that WriteListingZip makes of a text listing and the FILE_ID.DIZ lines put into
 * it. Facts and ListingBytes supply fixed inputs, and WriteZip opens both files and passes on the
 * error. The first tests look at the good result, through unzip, Python and the program's own
 * reader, and at its being the same for equal inputs. The later ones provoke failures and check
 * errno, path and step together, since the path tells whether the listing or the ZIP was at fault.
 */
#include "archive/zip_listing.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "archive/diz_reader.h"
#include "platform/fd.h"

namespace {

// Fixed values for the tests to start from and alter. The moment has an odd second on purpose: ZIP
// times count in steps of two, so 03:00:01 comes back as 03:00:00.
ListingZipFacts Facts() {
  ListingZipFacts facts;
  facts.MemberName = "ALLFILES.TXT";
  facts.BoardName = "The Tivok BBS";
  facts.Title = "All files";
  facts.Files = 14;
  facts.KiloBytes = 5838;
  facts.Moment = LocalMoment(2026, 12, 24, 3, 0, 1);
  return facts;
}

// A listing of CP437 lines, some of them alike, as a real one is.
std::string ListingBytes(size_t lines) {
  std::string bytes;
  for (size_t i = 0; i < lines; ++i)
    bytes += "GAME" + std::to_string(i) + ".ZIP   12K 24-12-26 A game \x82\xb0 number " +
             std::to_string(i * 7919 % 1000) + "\r\n";
  return bytes;
}

// The ZIP of `listing` written to `zipPath`; the error of the write.
Error WriteZip(const std::string& listingPath, const std::string& zipPath,
               const ListingZipFacts& facts) {
  Fd listing = OpenPath(listingPath.c_str(), O_RDONLY);
  // The output is created or emptied before WriteListingZip runs, so a refused listing leaves an
  // empty file behind and not a missing one.
  Fd output = OpenPath(zipPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
  EXPECT_TRUE(listing.IsOpen() && output.IsOpen());
  return WriteListingZip(output, zipPath, listing, listingPath, facts);
}

TEST(ZipListingTest, DizSaysTheBoardTheDateAndTheCounts) {
  ListingZipFacts facts = Facts();
  EXPECT_EQ(ListingZipDizLines(facts),
            (std::vector<std::string>{"The Tivok BBS", "All files (ALLFILES.TXT)",
                                      "Made 2026-12-24", "14 files, 5838 KB"}));
  // Without a board name its line is left out, not left blank: three lines in place of four.
  facts.BoardName.clear();
  facts.Title = "New files";
  facts.MemberName = "NEWFILES.TXT";
  EXPECT_EQ(ListingZipDizLines(facts),
            (std::vector<std::string>{"New files (NEWFILES.TXT)", "Made 2026-12-24",
                                      "14 files, 5838 KB"}));
  // Fifty characters against the 45 that fit: the 40 letters and "01234" stay, the last five
  // digits are cut.
  facts.BoardName = std::string(40, 'B') + "0123456789";
  std::vector<std::string> lines = ListingZipDizLines(facts);
  EXPECT_EQ(lines[0], std::string(40, 'B') + "01234");
  EXPECT_LE(lines.size(), kDizLines);
  for (const std::string& line : lines) EXPECT_LE(line.size(), kDizWidth) << line;
}

// unzip and Python's zipfile both accept it; the listing comes back byte
// for byte, the DIZ as said, both members at the given (local) time.
TEST(ZipListingTest, OtherToolsReadTheListingBack) {
  TempDir dir;
  std::string listing = ListingBytes(3000);
  WriteFile(dir.At("ALLFILES.TXT"), listing);
  Error error = WriteZip(dir.At("ALLFILES.TXT"), dir.At("ALLFILES.ZIP"), Facts());
  // The tools below need a finished ZIP, so a failed write ends the test here with its
  // description.
  ASSERT_FALSE(Failed(error)) << DescribeError(error);

  ShellResult unzip = Shell("unzip -t " + Quoted(dir.At("ALLFILES.ZIP")));
  EXPECT_EQ(unzip.status, 0) << unzip.out;
  // The script stands in single quotes for the shell and so uses double quotes alone. testzip()
  // reads the members and checks their CRCs, giving None when they match; the two members are then
  // written out to be compared here.
  ShellResult python = Shell(
      std::string(TFILE_PYTHON) +
      " -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "open(sys.argv[2], \"wb\").write(z.read(\"ALLFILES.TXT\"))\n"
      "open(sys.argv[3], \"wb\").write(z.read(\"FILE_ID.DIZ\"))\n"
      "for i in z.infolist(): print(i.filename, i.compress_type, i.date_time)' " +
      Quoted(dir.At("ALLFILES.ZIP")) + " " + Quoted(dir.At("out.txt")) + " " +
      Quoted(dir.At("out.diz")));
  ASSERT_EQ(python.status, 0) << python.out;
  EXPECT_TRUE(ReadFile(dir.At("out.txt")) == listing);
  EXPECT_EQ(ReadFile(dir.At("out.diz")),
            "The Tivok BBS\r\nAll files (ALLFILES.TXT)\r\nMade 2026-12-24\r\n14 files, 5838 KB\r\n");
  // Deflated (8); DOS times keep even seconds.
  EXPECT_EQ(python.out,
            "ALLFILES.TXT 8 (2026, 12, 24, 3, 0, 0)\nFILE_ID.DIZ 8 (2026, 12, 24, 3, 0, 0)\n");
  // The repetitive lines must shrink to less than half, which shows that the compression really
  // works and is not merely declared.
  EXPECT_LT(ReadFile(dir.At("ALLFILES.ZIP")).size(), listing.size() / 2);
  // And the program's own reader finds the DIZ in it.
  EXPECT_EQ(ReadDiz(dir.At("ALLFILES.ZIP")).Text, ReadFile(dir.At("out.diz")));
}

// Equal inputs, equal bytes: neither the listing file's owner nor its times
// nor the moment of writing reach the ZIP.
TEST(ZipListingTest, EqualInputsGiveEqualBytes) {
  TempDir dir;
  std::string listing = ListingBytes(200);
  WriteFile(dir.At("a/ALLFILES.TXT"), listing);
  WriteFile(dir.At("b/ALLFILES.TXT"), listing);
  // Another time and, below, another owner for the same bytes: a ZIP that took either from the
  // file would differ.
  SetFileTime(dir.At("b/ALLFILES.TXT"), LocalMoment(1999, 1, 2));
  // Giving a file to another owner takes privileges; without them the test ends here.
  ASSERT_EQ(chown(dir.At("b/ALLFILES.TXT").c_str(), 65534, 65534), 0);
  ASSERT_FALSE(Failed(WriteZip(dir.At("a/ALLFILES.TXT"), dir.At("a.zip"), Facts())));
  // Lets the clock move on by a second, so that a time of writing in whole seconds would show as a
  // difference.
  sleep(1);
  ASSERT_FALSE(Failed(WriteZip(dir.At("b/ALLFILES.TXT"), dir.At("b.zip"), Facts())));
  EXPECT_TRUE(ReadFile(dir.At("a.zip")) == ReadFile(dir.At("b.zip")));
  ListingZipFacts later = Facts();
  // The counter-check: a day later, 86400 seconds, changes the DIZ's date and the members' times,
  // so the bytes must differ.
  later.Moment += 86400;
  ASSERT_FALSE(Failed(WriteZip(dir.At("a/ALLFILES.TXT"), dir.At("c.zip"), later)));
  EXPECT_FALSE(ReadFile(dir.At("a.zip")) == ReadFile(dir.At("c.zip")));
}

TEST(ZipListingTest, AnEmptyListingIsAnEmptyMember) {
  TempDir dir;
  WriteFile(dir.At("NEWFILES.TXT"), "");
  ListingZipFacts facts = Facts();
  facts.MemberName = "NEWFILES.TXT";
  ASSERT_FALSE(Failed(WriteZip(dir.At("NEWFILES.TXT"), dir.At("NEWFILES.ZIP"), facts)));
  ShellResult unzip = Shell("unzip -l " + Quoted(dir.At("NEWFILES.ZIP")));
  EXPECT_EQ(unzip.status, 0) << unzip.out;
  // Length 0 and the given time in the row of unzip's table: the empty listing is still a member
  // of its own, beside the DIZ.
  EXPECT_NE(unzip.out.find("        0  2026-12-24 03:00   NEWFILES.TXT"), std::string::npos)
      << unzip.out;
}

TEST(ZipListingTest, AFullDeviceIsAWriteError) {
  TempDir dir;
  WriteFile(dir.At("ALLFILES.TXT"), ListingBytes(100));
  Fd listing = OpenPath(dir.At("ALLFILES.TXT").c_str(), O_RDONLY);
  // Linux's /dev/full refuses writes with ENOSPC, which stands in for a full disk.
  Fd full = OpenPath("/dev/full", O_WRONLY);
  ASSERT_TRUE(full.IsOpen());
  Error error = WriteListingZip(full, "/dev/full", listing, dir.At("ALLFILES.TXT"), Facts());
  EXPECT_EQ(error.Errno, ENOSPC);
  EXPECT_EQ(error.Path, "/dev/full");
  EXPECT_EQ(error.What, Step::Write);
}

// A file size limit met halfway through (a disk that fills): the write says
// so; checked in a child, which the limit then binds alone.
TEST(ZipListingTest, AFileSizeLimitHalfwayIsAWriteError) {
  TempDir dir;
  // Bytes deflate cannot shrink.
  std::mt19937 random(26);
  // 300000 bytes that do not compress, so the ZIP surely passes the limit of 100000. The fixed
  // seed gives the same bytes in each run.
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteFile(dir.At("ALLFILES.TXT"), noise);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
    // EFBIG, the error under test.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    Error error = WriteZip(dir.At("ALLFILES.TXT"), dir.At("ALLFILES.ZIP"), Facts());
    // The errno travels as the exit status, which has room for values up to 255. A wrong step or
    // path gives 0, which cannot pass for EFBIG. _exit skips the destructors, so the child does
    // not clean up the directory the parent still uses.
    _exit(error.What == Step::Write && error.Path == dir.At("ALLFILES.ZIP") ? error.Errno : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
}

// No ZIP64: a listing of 4 GiB (sparse here) does not fit the fields, and
// is refused before a byte is written.
TEST(ZipListingTest, AListingOf4GiBIsTooLarge) {
  TempDir dir;
  WriteFile(dir.At("ALLFILES.TXT"), "");
  // 4 << 30 is 4294967296, one more than a 32-bit size field can hold. Extending the file by
  // truncate writes no data.
  ASSERT_EQ(truncate(dir.At("ALLFILES.TXT").c_str(), 4LL << 30), 0);
  Error error = WriteZip(dir.At("ALLFILES.TXT"), dir.At("ALLFILES.ZIP"), Facts());
  EXPECT_EQ(error.Errno, EFBIG);
  // The error names the ZIP although the listing is what is too large: it is the ZIP that cannot
  // hold it.
  EXPECT_EQ(error.Path, dir.At("ALLFILES.ZIP"));
  EXPECT_EQ(error.What, Step::Write);
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.ZIP")), "");
}

TEST(ZipListingTest, AListingThatCannotBeReadIsAReadError) {
  TempDir dir;
  WriteFile(dir.At("ALLFILES.TXT"), ListingBytes(10));
  // Open for writing only, so reading fails with EBADF whatever rights the user has; file
  // permissions would not stop root.
  Fd listing = OpenPath(dir.At("ALLFILES.TXT").c_str(), O_WRONLY);
  Fd output = OpenPath(dir.At("ALLFILES.ZIP").c_str(), O_WRONLY | O_CREAT, 0644);
  Error error = WriteListingZip(output, dir.At("ALLFILES.ZIP"), listing, dir.At("ALLFILES.TXT"),
                                Facts());
  EXPECT_EQ(error.Errno, EBADF);
  // Here the error names the listing, which tells a failed read from a failed write.
  EXPECT_EQ(error.Path, dir.At("ALLFILES.TXT"));
  EXPECT_EQ(error.What, Step::Read);
}

}  // namespace
