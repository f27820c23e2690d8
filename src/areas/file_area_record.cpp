/*
 * Decodes fixed-width area records into FileArea values, encodes them again, and decides whether
 * an area can be listed. ReadFileArea does the full job: it reads the record, checks both paths
 * through the FileSystem and returns the first reason that applies. The two Peek functions decode
 * the same offsets but check nothing on disk and give "" when there is no usable record. Area
 * numbers start at 1 and record indexes at 0, so each reader subtracts one after ruling out
 * smaller numbers.
 */
#include "areas/file_area_record.h"

#include <algorithm>
#include <cstring>

#include "util/path_checks.h"
#include "platform/ascii.h"
#include "util/text.h"

// The search stops at the field's width, because a text that fills its field has no NUL and an
// unbounded search would run on into the next field.
std::string FromNulField(const char* field) {
  const char* end = static_cast<const char*>(std::memchr(field, '\0', kRecordFieldWidth));
  return std::string(field, end ? static_cast<size_t>(end - field) : kRecordFieldWidth);
}

const CodePage& PageOf(const FileArea& area) {
  return area.Page ? *area.Page : DefaultCodePage();
}

const char* SkipReasonText(AreaSkipReason reason) {
  switch (reason) {
    case AreaSkipReason::None: return "";
    case AreaSkipReason::NumberBelowOne: return "the area number is 0 or below";
    case AreaSkipReason::NoRecord: return "FILECFG.PRO has no record of this number";
    case AreaSkipReason::EmptyName: return "the record's name is empty";
    case AreaSkipReason::ListingMissing: return "its listing file is missing";
    case AreaSkipReason::DirectoryMissing: return "its download directory is missing";
    case AreaSkipReason::ListingIsDirectory: return "its listing file is a directory";
    case AreaSkipReason::ReadFailed: return "an input of it cannot be read";
  }
  return "";
}

AreaSkipReason ReadFileArea(FileSystem& fs, RecordFile& records, int16_t areaNumber,
                            FileArea& area) {
  // Area numbers below 1 name no record.
  if (areaNumber < 1) return AreaSkipReason::NumberBelowOne;
  // The cast is sound only after the test above. With 3 records, area 3 reads index 2 and area 4
  // has no record.
  if (static_cast<uint64_t>(areaNumber) > RecordCount(records)) return AreaSkipReason::NoRecord;
  FileAreaRecord record{};
  if (!ReadRecord(records, static_cast<uint64_t>(areaNumber - 1), record.data())) {
    if (!Failed(records.Failure)) return AreaSkipReason::NoRecord;  // the file shrank
    KeepFirst(fs.Failure, records.Failure);
    return AreaSkipReason::ReadFailed;
  }
  // From here on the area is filled even if a reason is returned later; the returns above leave it
  // untouched. Page is not set here.
  area.Name = FromNulField(record.data() + kRecordNameOffset);
  area.ListPath = FromNulField(record.data() + kRecordListPathOffset);
  area.FilePath = FromNulField(record.data() + kRecordFilePathOffset);
  area.IsCdRom = static_cast<uint8_t>(record[kRecordKindOffset]) == kRecordKindCdRom;
  if (area.Name.empty()) return AreaSkipReason::EmptyName;

  PathCheck directory = CheckDirectory(fs, area.FilePath);
  area.FilePath = CutText(directory.Path, kNameCapacity);
  // An empty listing path would stand for standard input: not an area.
  bool hasListPath = !area.ListPath.empty();
  // Emptiness was noted beforehand because ListPath is about to be replaced by the path the check
  // gives back.
  PathCheck listing = CheckFile(fs, area.ListPath);
  area.ListPath = CutText(listing.Path, kNameCapacity);
  // Tested before either Present flag, so that a failed check is not reported as a missing path. A
  // failure already in fs from earlier work also ends here.
  if (Failed(fs.Failure)) return AreaSkipReason::ReadFailed;
  if (!directory.Present) return AreaSkipReason::DirectoryMissing;
  if (!listing.Present || !hasListPath) return AreaSkipReason::ListingMissing;
  return AreaSkipReason::None;
}

bool ListingIsADirectory(FileSystem& fs, const FileArea& area) {
  FoundEntry found;
  return !area.ListPath.empty() &&
         FindFirst(fs, area.ListPath, kAttributeAll, found) == kDosOk && found.IsDirectory;
}

// Adds the closing backslash and upper-cases by itself, since no path check runs: "c:\files"
// becomes "C:\FILES\".
std::string PeekAreaDirectory(const RecordFile& records, int16_t areaNumber) {
  FileAreaRecord record{};
  if (areaNumber < 1 || !PeekRecord(records, static_cast<uint64_t>(areaNumber - 1), record.data()))
    return "";
  if (FromNulField(record.data() + kRecordNameOffset).empty()) return "";
  std::string path = FromNulField(record.data() + kRecordFilePathOffset);
  if (path.empty() || path.back() != '\\') path += '\\';
  return CutText(AsciiUpper(path), kNameCapacity);
}

// Gives the path as stored, neither upper-cased nor cut, unlike PeekAreaDirectory.
std::string PeekAreaListing(const RecordFile& records, int16_t areaNumber) {
  FileAreaRecord record{};
  if (areaNumber < 1 || !PeekRecord(records, static_cast<uint64_t>(areaNumber - 1), record.data()))
    return "";
  if (FromNulField(record.data() + kRecordNameOffset).empty()) return "";
  return FromNulField(record.data() + kRecordListPathOffset);
}

FileAreaRecord EncodeFileAreaRecord(std::string_view name, std::string_view listPath,
                                    std::string_view filePath, uint8_t kind) {
  // Starts zeroed, so a shorter text ends in a NUL; one as long as the field fills it without any,
  // which FromNulField accepts.
  FileAreaRecord record{};
  auto put = [&](size_t offset, std::string_view text) {
    std::memcpy(record.data() + offset, text.data(), std::min(text.size(), kRecordFieldWidth));
  };
  put(kRecordNameOffset, name);
  put(kRecordListPathOffset, listPath);
  put(kRecordFilePathOffset, filePath);
  record[kRecordKindOffset] = static_cast<char>(kind);
  return record;
}

std::string RecordFileProblem(FileSystem& fs, std::string_view dosName) {
  RecordFile records;
  OpenRecordFile(fs, dosName, kFileAreaRecordSize, records);
  // Size and open state are copied before closing, so the messages don't depend on what
  // CloseRecordFile leaves behind.
  uint64_t size = records.Size;
  bool opened = records.Fd.IsOpen();
  CloseRecordFile(records);
  std::string name(dosName);
  // A file that is there but cannot be opened is a read failure, which the
  // area loop reports when it opens the file.
  if (!opened) return "";
  if (size == 0) return name + " is empty: it holds no record";
  if (size < kFileAreaRecordSize) {
    return name + " holds no record: its " + std::to_string(size) + " bytes are less than one " +
           std::to_string(kFileAreaRecordSize) + "-byte record";
  }
  // Must follow the test for less than one record, which would also leave a remainder. Two whole
  // records and 10 more bytes report 10 ignored.
  if (size % kFileAreaRecordSize != 0) {
    return name + " is " + std::to_string(size) + " bytes, not a multiple of " +
           std::to_string(kFileAreaRecordSize) + ": its last " +
           std::to_string(size % kFileAreaRecordSize) + " bytes are no record and are ignored";
  }
  return "";
}
