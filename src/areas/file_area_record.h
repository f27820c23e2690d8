#pragma once
// ProBoard's FILECFG.PRO: one 266-byte record per file area, record n
// being area n, with no header.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/file_area.h"
#include "platform/file_system.h"
#include "platform/record_file.h"

constexpr uint32_t kFileAreaRecordSize = 266;
constexpr size_t kRecordNameOffset = 0;
constexpr size_t kRecordListPathOffset = 80;
constexpr size_t kRecordFilePathOffset = 160;
constexpr size_t kRecordFieldWidth = 80;
constexpr size_t kRecordKindOffset = 246;
constexpr uint8_t kRecordKindCdRom = 1;

using FileAreaRecord = std::array<char, kFileAreaRecordSize>;

// The characters of an 80-byte field up to its first NUL.
std::string FromNulField(const char* field);

// Reads the record of areaNumber and decides whether the area can be
// listed: it exists, has a name, a download directory and a listing file.
// None when it can be listed, else why not; ReadFailed when the record or a
// presence check met a read failure (noted in fs.Failure).
AreaSkipReason ReadFileArea(FileSystem& fs, RecordFile& records, int16_t areaNumber,
                            FileArea& area);

// The download directory that the record of areaNumber names, as the
// area's look-ups will use it (upper-cased, ending in "\"), read without
// checks and without changing the record file; "" when there is none.
// For reading the directory ahead.
// Whether the listing file that ReadFileArea found present is a directory,
// which no reader can read as a listing.
bool ListingIsADirectory(FileSystem& fs, const FileArea& area);

std::string PeekAreaDirectory(const RecordFile& records, int16_t areaNumber);
// The listing file's DOS path as the record holds it, or "" (read-ahead).
std::string PeekAreaListing(const RecordFile& records, int16_t areaNumber);

// For a warning: "" when the file holds whole records, at least one; else
// what is wrong with it ("... is empty: it holds no record").
std::string RecordFileProblem(FileSystem& fs, std::string_view dosName);

// A record as ProBoard writes it, for tools and tests that build boards.
FileAreaRecord EncodeFileAreaRecord(std::string_view name, std::string_view listPath,
                                    std::string_view filePath, uint8_t kind);
