// FILECFG.PRO of any bytes, opened as a record file through the file layer
// and read by ReadFileArea for the area numbers around and inside it. Each
// area read is compared with the record's own fields: names up to the first
// NUL, paths in capitals, the download directory ending in "\".

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "areas/file_area_record.h"
#include "fuzz_support.h"
#include "platform/record_file.h"
#include "util/text.h"

namespace {

// Bounds the work for one input. With 100 records the loop reads numbers 1 to 64, and after it
// only 100 and 101 are read.
constexpr uint64_t kAreasReadInFull = 64;

// Without a NUL the search gives npos, so the whole kRecordFieldWidth bytes are the text. An
// offset past the record's end would make substr throw.
std::string Field(std::string_view record, size_t offset) {
  std::string_view field = record.substr(offset, kRecordFieldWidth);
  return std::string(field.substr(0, field.find('\0')));
}

// The number comes as 32 bits so that a caller can pass count + 1 without wrapping. It must still
// fit int16_t, which it is cast to for the read.
void CheckArea(FileSystem& fs, RecordFile& records, std::string_view bytes,
               int32_t number) {
  const uint64_t count = bytes.size() / kFileAreaRecordSize;
  FileArea area;
  bool valid = ReadFileArea(fs, records, static_cast<int16_t>(number), area) == AreaSkipReason::None;
  ReleaseAreaDirectories(fs.Cache);
  // The test for numbers below 1 comes first, so the cast to unsigned sees positive numbers only.
  // Bytes left over after the last whole record are no record, as the division drops them.
  if (number < 1 || static_cast<uint64_t>(number) > count) {
    FUZZ_CHECK(!valid);
    return;
  }
  std::string_view record =
      bytes.substr(static_cast<size_t>(number - 1) * kFileAreaRecordSize, kFileAreaRecordSize);
  std::string name = Field(record, kRecordNameOffset);
  if (name.empty()) {
    FUZZ_CHECK(!valid);
    return;
  }
  // The fields are compared even when the area was skipped, so ReadFileArea has to fill them in
  // before it turns down a named record.
  FUZZ_CHECK(area.Name == name);
  FUZZ_CHECK(area.IsCdRom == (static_cast<uint8_t>(record[kRecordKindOffset]) == 1));
  std::string directory = Field(record, kRecordFilePathOffset);
  // An empty path becomes "\". The backslash goes on before the cut, so a path that already fills
  // kNameCapacity is expected without it.
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  FUZZ_CHECK(area.FilePath == CutText(Folded(directory), kNameCapacity));
  std::string listPath = Field(record, kRecordListPathOffset);
  FUZZ_CHECK(area.ListPath == Folded(listPath));
  // This holds one way only, since an area with a list path may still be skipped for another
  // reason.
  if (valid) FUZZ_CHECK(!area.ListPath.empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ScratchDirectory();
  setenv("TZ", "UTC", 1);
  setenv("TFILE_DRIVE_C", root.c_str(), 1);
  MakeDirectory(root + "/PB");
  MakeDirectory(root + "/AREA1");
  WriteBytes(root + "/AREA1/FILES.BBS", "GAME.ZIP A game\r\n");
  WriteBytes(root + "/AREA1/GAME.ZIP", std::string(1500, 'x'));
  MakeDirectory(root + "/cdrom");
  WriteBytes(root + "/cdrom/files.lst", "DISK.ARJ 999 01-02-95 A disk\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = ScratchDirectory();
  const int descriptors = LowestFreeDescriptor();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WriteBytes(root + "/PB/FILECFG.PRO", bytes);
  {
    FileSystem fs;
    RecordFile records;
    // The drive variable set at the start maps C: to the scratch directory, so this opens the file
    // just written to PB.
    FUZZ_CHECK(OpenRecordFile(fs, "C:\\PB\\FILECFG.PRO", kFileAreaRecordSize, records) == 0);
    const uint64_t count = RecordCount(records);
    FUZZ_CHECK(count == size / kFileAreaRecordSize);
    for (int32_t number : {-32768, -1, 0, 32767}) CheckArea(fs, records, bytes, number);
    for (uint64_t n = 1; n <= count + 1 && n <= kAreasReadInFull; ++n)
      CheckArea(fs, records, bytes, static_cast<int32_t>(n));
    // Below 32767 records, count + 1 still fits int16_t. From 32767 on, that highest number was
    // already read as a real record above.
    if (count > kAreasReadInFull && count < 32767) {
      CheckArea(fs, records, bytes, static_cast<int32_t>(count));
      CheckArea(fs, records, bytes, static_cast<int32_t>(count + 1));
    }
    CloseRecordFile(records);
    ReleaseAllDirectories(fs.Cache);
  }
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);
  return 0;
}
