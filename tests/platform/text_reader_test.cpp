#include "platform/text_reader.h"

#include <fcntl.h>

#include <cerrno>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "platform/ascii.h"
#include "util/text.h"

namespace {

using Lines = std::vector<std::string>;

// Every line of a reader, read the way the program's loops read them.
Lines ReadLines(TextReader& reader) {
  Lines lines;
  while (!TextAtEnd(reader)) {
    lines.push_back(ReadTextLine(reader));
    if (lines.size() > 1000) break;  // a reader that never ends
  }
  CloseTextReader(reader);
  return lines;
}

Lines LinesOf(const std::string& bytes, size_t bufferSize) {
  TempDir dir;
  WriteFile(dir.At("text"), bytes);
  TextReader reader;
  AttachTextReader(reader, OpenPath(dir.At("text").c_str(), O_RDONLY), bufferSize);
  return ReadLines(reader);
}

TEST(TextReaderTest, LineEndsEndOfFileAndLongLines) {
  const std::string x300(300, 'x');
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"one\rtwo\r\nthree\nfour", {"one", "two", "three", "four"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR is two line ends
      {"\ta b \r\n", {"\ta b "}},
      // ^Z ends the file wherever it stands.
      {"a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
      {"a\r\n\x1A" "b\r\n", {"a"}},
      {"\x1A" "a\r\n", {}},
      {"a\r\x1A" "b", {"a"}},
      // 255 characters are kept, the rest of the line is dropped.
      {x300 + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {std::string(255, 'y') + "\r\n", {std::string(255, 'y')}},
      {std::string(256, 'y') + "z\nnext", {std::string(255, 'y'), "next"}},
      {x300 + "\x1A" "after", {std::string(255, 'x')}},
      // Other control characters are ordinary.
      {std::string("a\0b\x7F\xFF\r\n", 7), {std::string("a\0b\x7F\xFF", 5)}},
  };
  for (const auto& test : cases) {
    // Buffers of one byte up split every CR LF and long line across reads.
    for (size_t bufferSize : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{256}, size_t{65536}})
      EXPECT_EQ(LinesOf(test.bytes, bufferSize), test.lines)
          << '"' << test.bytes.substr(0, 40) << "\" with a buffer of " << bufferSize;
  }
}

// A reader asked for longer lines keeps that many; Cut tells each line
// that lost characters.
TEST(TextReaderTest, LongerCapacityAndTheCutOfEachLine) {
  TempDir dir;
  WriteFile(dir.At("text"), std::string(70000, 'x') + "\r\n" + std::string(65536, 'y') + "\nz");
  TextReader reader;
  reader.Capacity = kLongLineCapacity;
  AttachTextReader(reader, OpenPath(dir.At("text").c_str(), O_RDONLY), 4096);
  std::string line;
  const struct {
    std::string line;
    bool cut;
  } expected[] = {{std::string(65536, 'x'), true}, {std::string(65536, 'y'), false}, {"z", false}};
  for (const auto& want : expected) {
    ASSERT_FALSE(TextAtEnd(reader));
    ReadTextLine(reader, line);
    EXPECT_EQ(line, want.line);
    EXPECT_EQ(reader.Cut, want.cut);
  }
  EXPECT_TRUE(TextAtEnd(reader));
  CloseTextReader(reader);
}

TEST(TextReaderTest, CrLfSplitAcrossTheBufferIsOneLineEnd) {
  // The buffer of 4 ends right after the CR of "abc\r".
  EXPECT_EQ(LinesOf("abc\r\ndef\r\n", 4), (Lines{"abc", "def"}));
}

TEST(TextReaderTest, FilesThatCannotBeOpenedReadAsEnded) {
  TempDir dir;
  MakeDirectories(dir.At("sub"));
  FileSystem fs;
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {dir.At("missing.txt"), kDosFileNotFound},
      {dir.At("nodir/missing.txt"), kDosPathNotFound},
      {dir.At("sub"), kDosReadFault},
  };
  for (const auto& test : cases) {
    TextReader reader;
    EXPECT_EQ(OpenTextReader(fs, test.name, reader), test.code) << test.name;
    EXPECT_TRUE(TextAtEnd(reader));
    EXPECT_EQ(ReadTextLine(reader), "");
    EXPECT_EQ(ReadLines(reader), Lines{}) << test.name;
  }
}

TEST(TextReaderTest, OpensByDosNameInAnyCase) {
  TempDir dir;
  WriteFile(dir.At("Header.txt"), "Welcome\r\n");
  FileSystem fs;
  TextReader reader;
  ASSERT_EQ(OpenTextReader(fs, AsciiUpper(dir.path) + "\\HEADER.TXT", reader), kDosOk);
  EXPECT_EQ(ReadLines(reader), Lines{"Welcome"});
}

TEST(TextReaderTest, ReadFailuresAreKeptNotTakenAsTheEnd) {
  TempDir dir;
  WriteFile(dir.At("notes.txt"), "one\r\ntwo\r\n");
  const struct {
    std::string name;
    std::string seam;  // TFILE_TEST_READ_FAULT
    Lines lines;       // read before the failure
    int error;
  } cases[] = {
      {"/proc/self/mem", "", {}, EIO},  // no read at offset 0 succeeds there
      {dir.At("notes.txt"), "notes.txt", {}, EIO},
      {dir.At("notes.txt"), "notes.txt@2", {"one", "two"}, EIO},  // the read that would end it
      {dir.At("notes.txt"), "other.txt", {"one", "two"}, 0},
  };
  for (const auto& test : cases) {
    ScopedVariable seam("TFILE_TEST_READ_FAULT", test.seam);
    FileSystem fs;
    TextReader reader;
    ASSERT_EQ(OpenTextReader(fs, test.name, reader), kDosOk) << test.name;
    EXPECT_EQ(ReadLines(reader), test.lines) << test.seam;
    EXPECT_EQ(reader.Failure.Errno, test.error) << test.seam;
    EXPECT_EQ(reader.Failure.DosName, test.name);
    EXPECT_EQ(reader.Failure.Path, test.name);
  }
}

TEST(TextReaderTest, FailedOpenNamesTheFileAndTheReason) {
  TempDir dir;
  MakeDirectories(dir.At("Sub"));
  FileSystem fs;
  TextReader reader;
  ASSERT_EQ(OpenTextReader(fs, dir.path + "\\SUB", reader), kDosReadFault);
  EXPECT_TRUE(TextAtEnd(reader));
  EXPECT_EQ(DescribeReadFailure(reader.Failure),
            "cannot read " + dir.path + "\\SUB (" + dir.path + "/Sub): Is a directory");
  EXPECT_EQ(fs.Failure.Errno, EISDIR);  // noted for the run too
}

}  // namespace
