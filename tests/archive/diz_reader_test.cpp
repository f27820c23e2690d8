/*
 * Runs ReadDiz and ReadDizFromMemory over archives made on the spot by several tools, and over
 * files that are damaged, encrypted or no archives. Most of the work is a table: a case holds a
 * function that builds its file in a fresh directory, and the status, text and member name to
 * expect. One parameterised test builds the file, reads it by path and from memory, and holds both
 * readings to the same expectations. The single tests after it cover what the table cannot
 * express: special files, a missing file, an open descriptor with an offset, and the step from the
 * stored text to plain lines.
 */
#include "archive/diz_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "archive/diz_text.h"

namespace {

const std::string kDiz = "A fine game\r\nwith two lines\r\n";
const std::string kSdi = "Described the other way";

// Writes the bytes as they are and gives back the path, so that a case can return a hand-made file
// in one expression.
std::string Plain(const TempDir& dir, const std::string& name, const std::string& bytes) {
  WriteFile(dir.At(name), bytes);
  return dir.At(name);
}

// The archive's first `keep` bytes of `bytes` only.
std::string Truncated(const TempDir& dir, const std::string& path, size_t keep) {
  // The whole archive stays beside the cut copy. The copy's name carries the length, so cuts of
  // different lengths in one directory do not overwrite each other.
  std::string bytes = ReadFile(path);
  return Plain(dir, "cut-" + std::to_string(keep), bytes.substr(0, keep));
}

// One row of the table. Make is run inside the test and not when the table is built, so the
// archive lands in that test's own directory. Member is compared for Described cases alone; the
// others leave it at "".
struct DizCase {
  const char* Name;
  std::function<std::string(const TempDir&)> Make;  // the archive's path
  DizStatus Status;
  std::string Text;
  const char* Member = "";
};

// Colours, a cursor move of five columns, an end-of-file byte and a SAUCE record of 7 + 121 = 128
// bytes. The reader must hand all of it over as stored; taking it out is the work of
// DizDescriptionLines.
const std::string kAnsiDiz =
    "\x1b[1;33mSUPER\x1b[0m \x1b[5CGAME\r\n\x1b[32mLevel 2\x1b[0m\r\n\x1a"
    "SAUCE00" + std::string(121, ' ');

// Bounds are pinned from both sides: with 9999 further members the DIZ is still found, with 10000
// the answer is TooManyMembers; a DIZ of kMaxDizBytes is read whole, one byte more is TooLarge.
std::vector<DizCase> Cases() {
  return {
      {"ZipFromPython",
       [](const TempDir& d) {
         return PythonZip(d, "game.zip", {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", kDiz}});
       },
       DizStatus::Described, kDiz, "FILE_ID.DIZ"},
      {"StoredZipLowerCaseName",
       [](const TempDir& d) {
         return PythonZip(d, "low.zip", {{"file_id.diz", kDiz}, {"README", "r"}}, "--stored");
       },
       DizStatus::Described, kDiz, "file_id.diz"},
      {"SevenZip",
       [](const TempDir& d) {
         return SevenZip(d, "game.7z", {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", kDiz}}, "7z");
       },
       DizStatus::Described, kDiz, "FILE_ID.DIZ"},
      {"TarGzFromLibarchive",
       [](const TempDir& d) {
         return TarGz(d, "game.tar.gz", {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", kDiz}});
       },
       DizStatus::Described, kDiz, "FILE_ID.DIZ"},
      {"DescSdiOnly",
       [](const TempDir& d) { return PythonZip(d, "sdi.zip", {{"DESC.SDI", kSdi}, {"A", "a"}}); },
       DizStatus::Described, kSdi, "DESC.SDI"},
      {"FileIdDizWinsOverAnEarlierDescSdi",
       [](const TempDir& d) {
         return PythonZip(d, "both.zip", {{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kDiz}});
       },
       DizStatus::Described, kDiz, "FILE_ID.DIZ"},
      {"AnsiAndSauceKeptAsStored",
       [](const TempDir& d) { return PythonZip(d, "ansi.zip", {{"FILE_ID.DIZ", kAnsiDiz}}); },
       DizStatus::Described, kAnsiDiz, "FILE_ID.DIZ"},
      {"DizInAFolderOnly",
       [](const TempDir& d) { return PythonZip(d, "deep.zip", {{"DOCS/FILE_ID.DIZ", kDiz}}); },
       DizStatus::NoDescription, ""},
      {"NoDiz",
       [](const TempDir& d) { return SevenZip(d, "none.7z", {{"A.TXT", "a"}}, "7z"); },
       DizStatus::NoDescription, ""},
      {"EncryptedSevenZip",
       [](const TempDir& d) {
         // A password alone encrypts the contents and leaves the member names readable, so the
         // reader can tell that a description is there but locked.
         return SevenZip(d, "secret.7z", {{"FILE_ID.DIZ", kDiz}}, "7z", "-psecret");
       },
       DizStatus::Encrypted, ""},
      {"HeaderSaysEncryptedButIsCut",
       [](const TempDir& d) { return Plain(d, "BAD.ZIP", "PK\x03\x04 this is no zip at all"); },
       DizStatus::Broken, ""},
      {"EncryptedZip",
       [](const TempDir& d) {
         return SevenZip(d, "secret.zip", {{"FILE_ID.DIZ", kDiz}}, "zip", "-psecret");
       },
       DizStatus::Encrypted, ""},
      {"TruncatedInTheDiz",
       [](const TempDir& d) {
         std::string big(20000, '\0');
         // A pattern running through the values 0 to 250: index 1 gives 7919 % 251 = 138, index 2
         // gives 25.
         for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
         std::string path = PythonZip(d, "whole.zip", {{"FILE_ID.DIZ", big}}, "--stored");
         // The member's 20000 bytes are stored unpacked, so a cut at 10000 falls inside them, and
         // the ZIP's central directory at the end is lost too.
         return Truncated(d, path, 10000);
       },
       DizStatus::Broken, ""},
      {"TruncatedGzip",
       [](const TempDir& d) {
         // A run of one letter packs very small, hence a cut at a mere 60 bytes to end inside the
         // gzip stream.
         std::string path = TarGz(d, "whole.tar.gz", {{"FILE_ID.DIZ", std::string(30000, 'x')}});
         return Truncated(d, path, 60);
       },
       DizStatus::Broken, ""},
      {"TwentyThousandMembersNoDiz",
       [](const TempDir& d) { return PythonZip(d, "many.zip", {}, "--many 20000"); },
       DizStatus::TooManyMembers, ""},
      {"DizAfterTheBoundOfHeaders",
       [](const TempDir& d) { return PythonZip(d, "late.zip", {{"FILE_ID.DIZ", kDiz}}, "--many 10000"); },
       DizStatus::TooManyMembers, ""},
      {"DizJustWithinTheBound",
       [](const TempDir& d) { return PythonZip(d, "near.zip", {{"FILE_ID.DIZ", kDiz}}, "--many 9999"); },
       DizStatus::Described, kDiz, "FILE_ID.DIZ"},
      {"ZipBomb",
       [](const TempDir& d) {
         // 4 << 20 is 4194304 blanks, which deflate packs into a few kilobytes. The size that
         // counts is the unpacked one, so a small archive can still be TooLarge.
         return PythonZip(d, "bomb.zip", {{"FILE_ID.DIZ", std::string(4 << 20, ' ')}});
       },
       DizStatus::TooLarge, ""},
      {"DizOfExactlyTheBound",
       [](const TempDir& d) {
         return PythonZip(d, "full.zip", {{"FILE_ID.DIZ", std::string(kMaxDizBytes, 'd')}});
       },
       DizStatus::Described, std::string(kMaxDizBytes, 'd'), "FILE_ID.DIZ"},
      {"DizOneByteOverTheBound",
       [](const TempDir& d) {
         return PythonZip(d, "over.zip", {{"FILE_ID.DIZ", std::string(kMaxDizBytes + 1, 'd')}});
       },
       DizStatus::TooLarge, ""},
      {"EmptyFile", [](const TempDir& d) { return Plain(d, "EMPTY.ZIP", ""); },
       DizStatus::NotArchive, ""},
      {"TextFile", [](const TempDir& d) { return Plain(d, "README.TXT", "Just text\r\n"); },
       DizStatus::NotArchive, ""},
      {"ArjHeader",
       [](const TempDir& d) { return Plain(d, "GAME.ARJ", std::string("\x60\xea\x29\x00", 4) + std::string(60, '\x01')); },
       DizStatus::NotArchive, ""},
      {"GzipOfText",
       [](const TempDir& d) {
         Plain(d, "notes.txt", "text, not a tar\n");
         // gzip replaces notes.txt by notes.txt.gz, the path returned below. The outer layer
         // unpacks well, but what is inside is no archive, and that decides the status.
         EXPECT_EQ(Shell("gzip -n " + Quoted(d.At("notes.txt"))).status, 0);
         return d.At("notes.txt.gz");
       },
       DizStatus::NotArchive, ""},
  };
}

class DizReaderTest : public testing::TestWithParam<DizCase> {};

// Both ways of reading must agree with the table row, and neither may leave a trace in the
// directory or change the archive.
TEST_P(DizReaderTest, ReadsTheDescriptionOrSaysWhyNot) {
  const DizCase& c = GetParam();
  TempDir dir;
  std::string path = c.Make(dir);
  // Taken before the reading: the bytes feed the reader from memory and serve at the end to show
  // that the file is unchanged.
  std::string bytes = ReadFile(path);
  std::string before = ListDirectory(dir.path);
  DizReading fromFile = ReadDiz(path);
  DizReading fromMemory = ReadDizFromMemory(bytes);
  for (const DizReading* reading : {&fromFile, &fromMemory}) {
    // Names are compared in place of the enum values, so a failure prints words; the reader's own
    // reason is added to them.
    EXPECT_EQ(DizStatusName(reading->Status), std::string(DizStatusName(c.Status)))
        << reading->Reason;
    // EXPECT_TRUE keeps a mismatch from printing texts as long as kMaxDizBytes; the size is enough
    // to start from.
    EXPECT_TRUE(reading->Text == c.Text) << reading->Text.size() << " bytes";
    if (c.Status == DizStatus::Described) {
      EXPECT_EQ(reading->Member, c.Member);
    }
    if (c.Status == DizStatus::Broken) {
      EXPECT_FALSE(reading->Reason.empty());
    }
    // Encrypted, broken or oversized files still count as archives; of the statuses in this table
    // NotArchive alone does not.
    EXPECT_EQ(IsArchive(*reading), c.Status != DizStatus::NotArchive);
    // A damaged or locked archive is a finding about the file, not an error of reading it, so
    // Failure stays empty.
    EXPECT_FALSE(Failed(reading->Failure));
  }
  // No member is written out, and the archive is left as it was.
  EXPECT_EQ(ListDirectory(dir.path), before);
  EXPECT_TRUE(ReadFile(path) == bytes);
}

// The case's Name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Archives, DizReaderTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Headers encrypted as well (7z -mhe): nothing can be read, so the archive
// is as good as broken, and that is no failure either.
TEST(DizReaderTest, ArchiveWithEncryptedHeadersGivesNoDescription) {
  TempDir dir;
  std::string path =
      SevenZip(dir, "hidden.7z", {{"FILE_ID.DIZ", kDiz}}, "7z", "-psecret -mhe=on");
  DizReading reading = ReadDiz(path);
  // With -psecret alone the status is Encrypted, since the names can be read; here not even they
  // can.
  EXPECT_EQ(reading.Status, DizStatus::Broken) << DizStatusName(reading.Status);
  EXPECT_TRUE(reading.Text.empty());
  EXPECT_FALSE(reading.Reason.empty());
}

TEST(DizReaderTest, WhatIsNoRegularFileIsNoArchive) {
  TempDir dir;
  MakeDirectories(dir.At("FOLDER.ZIP"));
  // Nothing opens the pipe for writing, so a plain blocking open for reading would hang here. The
  // ASSERT matters: without the pipe, the loop would meet a missing file, which has another
  // status.
  ASSERT_EQ(mkfifo(dir.At("PIPE.ZIP").c_str(), 0600), 0);
  for (const char* name : {"FOLDER.ZIP", "PIPE.ZIP"}) {
    DizReading reading = ReadDiz(dir.At(name));
    EXPECT_EQ(reading.Status, DizStatus::NotArchive) << name;
  }
}

// In contrast to a broken archive, a file that cannot be opened carries a full error: errno, path
// and the step that failed.
TEST(DizReaderTest, AMissingFileIsUnreadableWithItsError) {
  TempDir dir;
  DizReading reading = ReadDiz(dir.At("GONE.ZIP"));
  EXPECT_EQ(reading.Status, DizStatus::Unreadable);
  EXPECT_EQ(reading.Failure.Errno, ENOENT);
  EXPECT_EQ(reading.Failure.Path, dir.At("GONE.ZIP"));
  EXPECT_EQ(reading.Failure.What, Step::Open);
  EXPECT_FALSE(IsArchive(reading));
}

// The reader starts at the beginning whatever the descriptor's offset, and
// leaves the offset where it was.
TEST(DizReaderTest, ReadsAnOpenFileFromItsStart) {
  TempDir dir;
  std::string path = PythonZip(dir, "open.zip", {{"FILE_ID.DIZ", kDiz}});
  Fd file = OpenPath(path.c_str(), O_RDONLY);
  ASSERT_TRUE(file.IsOpen());
  // An offset inside the archive: a reader that started at the current position would miss the
  // ZIP's first bytes.
  ASSERT_EQ(lseek(file.Get(), 7, SEEK_SET), 7);
  DizReading reading = ReadDiz(file, path);
  EXPECT_EQ(reading.Status, DizStatus::Described);
  EXPECT_EQ(reading.Text, kDiz);
  // Moving by 0 from the current position changes nothing and returns where the offset stands.
  EXPECT_EQ(lseek(file.Get(), 0, SEEK_CUR), 7);
}

// What an entry's lines would be: the colours and the SAUCE record gone,
// the cursor move left as blanks.
TEST(DizReaderTest, AnAnsiDizBecomesPlainLines) {
  TempDir dir;
  DizReading reading = ReadDiz(PythonZip(dir, "ansi.zip", {{"FILE_ID.DIZ", kAnsiDiz}}));
  ASSERT_EQ(reading.Status, DizStatus::Described);
  // One blank stands in the text and the move of five columns adds five, so six blanks separate
  // the words. The end-of-file byte and the SAUCE record add no line.
  EXPECT_EQ(DizDescriptionLines(reading.Text),
            (std::vector<std::string>{"SUPER      GAME", "Level 2"}));
}

}  // namespace
