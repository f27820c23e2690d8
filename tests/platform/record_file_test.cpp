/*
 * Checks that a record file which fails to open or read keeps the errno and path of the failure,
 * by running a table of cases through open, two reads and close, with the fault seam set anew for
 * each.
 */
#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

TEST(RecordFileTest, ReadFailuresAreKeptWithTheirReason) {
  TempDir dir;
  WriteFile(dir.At("records.dat"), std::string(3 * 4, 'r'));
  MakeDirectories(dir.At("folder.dat"));
  const struct {
    std::string file;
    std::string seam;  // TFILE_TEST_READ_FAULT
    int openCode;
    bool secondRead;   // record 1 (from 0) is read
    int error;
  } cases[] = {
      {"records.dat", "", kDosOk, true, 0},
      {"records.dat", "records.dat@2", kDosOk, false, EIO},
      {"folder.dat", "", kDosReadFault, false, EISDIR},
  };
  for (const auto& test : cases) {
    ScopedVariable seam("TFILE_TEST_READ_FAULT", test.seam);
    FileSystem fs;
    RecordFile file;
    EXPECT_EQ(OpenRecordFile(fs, dir.At(test.file), 4, file), test.openCode) << test.file;
    std::array<char, 4> record{};
    // Record 0 goes unchecked; it makes the read of record 1 the second one, which the seam
    // "records.dat@2" turns into EIO.
    ReadRecord(file, 0, record.data());
    EXPECT_EQ(ReadRecord(file, 1, record.data()), test.secondRead) << test.seam;
    EXPECT_EQ(file.Failure.Errno, test.error) << test.seam;
    EXPECT_EQ(file.Failure.Path, dir.At(test.file));
    CloseRecordFile(file);
  }
}

}  // namespace
