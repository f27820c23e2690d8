/*
 * Writes listings through OutputFile and checks what the directory holds before and after they are
 * committed or abandoned. Lines go to a temporary file, and the commit gives it the listing's
 * name, so until then an old listing stays readable as it was. A second OutputFile can be attached
 * as a mirror, which receives every line in UTF-8 and is finished and committed along with its
 * listing.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"
#include "platform/ascii.h"
#include "util/text.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  return info.st_mode & 07777;
}

// The host directory as a DOS name in capitals, as a configuration gives it.
std::string DosDirectory(const TempDir& dir) { return AsciiUpper(dir.path) + "\\"; }

TEST(OutputFileTest, LinesGoToATemporaryFileUntilCommitted) {
  TempDir dir;
  // A fixed mask makes the expected mode certain: 0666 without 022 is 0644. The mask belongs to
  // the whole process, so it is put back before the first assertion can leave the test.
  mode_t oldMask = umask(022);
  FileSystem fs;
  OutputFile file;
  bool created = CreateOutputFile(fs, DosDirectory(dir) + "ALLFILES.TXT", file);
  umask(oldMask);
  ASSERT_TRUE(created);
  WriteOutputLine(file, "first");
  WriteOutputLine(file, "");
  WriteOutputLine(file, "last \x1A\xFF");
  // Nothing has the listing's name before the commit.
  EXPECT_FALSE(PathExists(dir.At("ALLFILES.TXT")));
  ASSERT_TRUE(CommitOutputFile(file));
  EXPECT_EQ(ListDirectory(dir.path), "ALLFILES.TXT\n");
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "first\r\n\r\nlast \x1A\xFF\r\n");
  EXPECT_EQ(ModeOf(dir.At("ALLFILES.TXT")), 0644u);  // as any new file, not private
}

TEST(OutputFileTest, ReplacesTheFileWhoseNameDiffersOnlyInCase) {
  TempDir dir;
  WriteFile(dir.At("Lists/allfiles.txt"), "old listing\r\n");
  // 0640 differs from the 0644 a new file would get under the usual mask, so the check at the end
  // shows that the mode comes from the old file.
  chmod(dir.At("Lists/allfiles.txt").c_str(), 0640);
  FileSystem fs;
  OutputFile file;
  ASSERT_TRUE(CreateOutputFile(fs, DosDirectory(dir) + "LISTS\\ALLFILES.TXT", file));
  WriteOutputLine(file, "new listing");
  EXPECT_EQ(ReadFile(dir.At("Lists/allfiles.txt")), "old listing\r\n");
  ASSERT_TRUE(CommitOutputFile(file));
  // The file on disk keeps its own spelling; the capitals of the DOS name do not replace it.
  EXPECT_EQ(ListDirectory(dir.At("Lists")), "allfiles.txt\n");
  EXPECT_EQ(ReadFile(dir.At("Lists/allfiles.txt")), "new listing\r\n");
  EXPECT_EQ(ModeOf(dir.At("Lists/allfiles.txt")), 0640u);
}

TEST(OutputFileTest, MissingDirectoryFailsAndLeavesNoFile) {
  TempDir dir;
  FileSystem fs;
  OutputFile file;
  EXPECT_FALSE(CreateOutputFile(fs, DosDirectory(dir) + "NODIR\\ALLFILES.TXT", file));
  EXPECT_TRUE(OutputFailed(file));
  // The message gives the DOS name as asked for and then the host path, in which the part that
  // exists has its real spelling and the missing rest stays as it was given.
  EXPECT_EQ(DescribeOutputFailure(file),
            "cannot create " + DosDirectory(dir) + "NODIR\\ALLFILES.TXT (" + dir.path +
                "/NODIR/ALLFILES.TXT): No such file or directory");
  // After a failed creation the other calls are still allowed: the line goes nowhere, the commit
  // reports false, and nothing is left in the directory.
  WriteOutputLine(file, "nowhere");
  EXPECT_FALSE(CommitOutputFile(file));
  AbandonOutputFile(file);
  EXPECT_EQ(ListDirectory(dir.path), "");
}

TEST(OutputFileTest, DirectoryOfTheListingsNameIsNotReplaced) {
  TempDir dir;
  MakeDirectories(dir.At("allfiles.txt"));
  FileSystem fs;
  OutputFile file;
  // The directory is met despite its lower-case name, and creation already refuses it, before any
  // line is written.
  EXPECT_FALSE(CreateOutputFile(fs, DosDirectory(dir) + "ALLFILES.TXT", file));
  EXPECT_EQ(ListDirectory(dir.path), "allfiles.txt\n");
}

TEST(OutputFileTest, AbandonedListingLeavesTheOldOneAsItWas) {
  TempDir dir;
  WriteFile(dir.At("NEWFILES.TXT"), "old listing\r\n");
  FileSystem fs;
  OutputFile file;
  ASSERT_TRUE(CreateOutputFile(fs, DosDirectory(dir) + "NEWFILES.TXT", file));
  WriteOutputLine(file, std::string(2 << 20, 'n'));  // past the buffer, so written out
  AbandonOutputFile(file);
  EXPECT_EQ(ListDirectory(dir.path), "NEWFILES.TXT\n");
  EXPECT_EQ(ReadFile(dir.At("NEWFILES.TXT")), "old listing\r\n");
}

// The copy gets every line of its listing translated, CR LF made LF,
// however many buffers the two fill.
TEST(OutputFileTest, AUtf8CopyGetsEveryLineOfItsListingTranslated) {
  TempDir dir;
  FileSystem fs;
  OutputFile listing, copy;
  ASSERT_TRUE(CreateOutputFile(fs, DosDirectory(dir) + "ALLFILES.TXT", listing));
  ASSERT_TRUE(CreateOutputFile(fs, DosDirectory(dir) + "ALLFILES.UTF", copy));
  // The mirror is set before the first line, because the loop writes to the listing alone and the
  // copy gets its lines through it.
  listing.Mirror = &copy;
  std::string listed, translated;
  for (int i = 0; i < 40000; ++i) {  // about 2.5 buffers
    std::string number = std::to_string(i);
    // With a five-digit number a line takes 57 bytes in the listing and 62 in the copy, so the two
    // buffers fill at different lines.
    WriteOutputLine(listing, "caf\x82 " + number + " \xC4\xC4 \xE1" + std::string(40, 'x'));
    listed += "caf\x82 " + number + " \xC4\xC4 \xE1" + std::string(40, 'x') + "\r\n";
    translated += "caf\xC3\xA9 " + number + " \xE2\x94\x80\xE2\x94\x80 \xC3\x9F" +
                  std::string(40, 'x') + "\n";
  }
  ASSERT_TRUE(FinishOutputFiles({&listing, &copy}));
  ASSERT_TRUE(CommitOutputFile(listing));
  ASSERT_TRUE(CommitOutputFile(copy));
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), listed);
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.UTF")), translated);
}

// Each line reaches the copy from the code page its listing's writer gives
// at the time, or as the writer gives it for the copy.
TEST(OutputFileTest, AUtf8CopyTakesEachLineFromItsPageOrAsGiven) {
  CodePage cp850;
  std::string problem;
  ASSERT_TRUE(LoadCodePage(850, cp850, problem)) << problem;
  TempDir dir;
  FileSystem fs;
  OutputFile listing, copy;
  ASSERT_TRUE(CreateOutputFile(fs, DosDirectory(dir) + "ALLFILES.TXT", listing));
  ASSERT_TRUE(CreateOutputFile(fs, DosDirectory(dir) + "ALLFILES.UTF", copy));
  listing.Mirror = &copy;
  // Byte 0xD0 reads differently in the two pages: with no MirrorPage set it becomes "╨", in page
  // 850 it becomes "ð".
  WriteOutputLine(listing, "\xD0");
  copy.MirrorPage = &cp850;
  WriteOutputLine(listing, "\xD0");
  // The copy's text is already UTF-8 and is taken as it stands, although page 850 is still set at
  // this point.
  WriteOutputLineWithCopy(listing, "5 EUR", "5 \xE2\x82\xAC");
  // A null page brings back the default translation for the lines that follow; those already
  // written keep theirs.
  copy.MirrorPage = nullptr;
  WriteOutputLine(listing, "\xD0");
  ASSERT_TRUE(FinishOutputFiles({&listing, &copy}));
  ASSERT_TRUE(CommitOutputFile(listing));
  ASSERT_TRUE(CommitOutputFile(copy));
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.TXT")), "\xD0\r\n\xD0\r\n5 EUR\r\n\xD0\r\n");
  EXPECT_EQ(ReadFile(dir.At("ALLFILES.UTF")), "╨\nð\n5 €\n╨\n");
}

}  // namespace
