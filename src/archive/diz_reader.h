#pragma once
// The description an archive carries: its FILE_ID.DIZ (any case), else its
// DESC.SDI, read through libarchive. Only member headers and that member
// are read, within fixed bounds, and nothing is written anywhere: a board's
// archives are outside input. An archive that cannot be read gives no
// description and says why, never a failure of the caller.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fd.h"

// A description member that inflates beyond this gives no description.
inline constexpr size_t kMaxDizBytes = 64 * 1024;
// Member headers read before the search gives up.
inline constexpr size_t kMaxArchiveMembers = 10000;

enum class DizStatus {
  NotArchive,      // no format read here knows the file (ARJ among them)
  Described,       // Text holds the member's bytes
  NoDescription,   // an archive without either member
  TooManyMembers,  // no FILE_ID.DIZ among the first kMaxArchiveMembers headers
  TooLarge,        // the member inflates beyond kMaxDizBytes
  Encrypted,       // the member is encrypted
  Broken,          // damaged, truncated, headers encrypted: Reason is libarchive's
  Unreadable,      // the file itself could not be opened or read: Failure
};

struct DizReading {
  DizStatus Status = DizStatus::NotArchive;
  std::string Text;    // the member's bytes, as stored (the area's code page)
  std::string Member;  // the member's name as the archive spells it
  std::string Format;  // libarchive's name of the format, for an archive
  std::string Reason;  // libarchive's error text (Broken, Encrypted)
  Error Failure;       // Unreadable
};

// Whether libarchive reads the file as an archive of a kind it knows.
inline bool IsArchive(const DizReading& reading) {
  return reading.Status != DizStatus::NotArchive && reading.Status != DizStatus::Unreadable;
}

// An open file, read from its start with pread() (its offset is left alone).
// `path` only names it in Failure.
DizReading ReadDiz(const Fd& file, const std::string& path);
// Opens the host path read-only; anything but a regular file is no archive.
DizReading ReadDiz(const std::string& path);
// The same from bytes in memory.
DizReading ReadDizFromMemory(std::string_view bytes);

// "broken", "encrypted", ...: for messages and tests.
const char* DizStatusName(DizStatus status);
