#pragma once
// Bytes the web forms put aside until they can be written in their place
// (the lines under an entry until its description ends, the new files until
// the new-files page is made): in memory up to a bound, beyond it in an
// unnamed file beside the output, so that no description, however long,
// is ever held whole.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fd.h"

struct WebSpool {
  std::string Directory;  // host directory of the unnamed file
  std::string Memory;     // the bytes after those in the file
  Fd File;
  int64_t FileSize = 0;
  bool NoFile = false;  // no file can be made or written: memory only
  Error Failure;        // of reading the file back
};

int64_t SpoolSize(const WebSpool& spool);
void AppendToSpool(WebSpool& spool, std::string_view bytes);
// Hands the bytes [offset, offset + length) to write(std::string_view), a
// bounded piece at a time, read into `piece`. Reads only: several threads
// may read one spool at once. The failure of reading them back.
template <typename Write>
Error ReadFromSpool(const WebSpool& spool, int64_t offset, int64_t length, std::string& piece,
                    Write write);
// The same, the failure kept in the spool. False when they cannot be read.
template <typename Write>
bool CopyFromSpool(WebSpool& spool, int64_t offset, int64_t length, Write write);
// Forgets every byte; the file's room is given back.
void ClearSpool(WebSpool& spool);
// Forgets every byte and closes the file: the spool is not used again.
void ReleaseSpool(WebSpool& spool);

namespace spool_detail {
Error ReadBack(const WebSpool& spool, int64_t offset, std::string& piece, size_t size);
}

template <typename Write>
Error ReadFromSpool(const WebSpool& spool, int64_t offset, int64_t length, std::string& piece,
                    Write write) {
  constexpr int64_t kPiece = 64 * 1024;
  while (length > 0 && offset < spool.FileSize) {
    int64_t size = std::min({length, kPiece, spool.FileSize - offset});
    if (Error failure = spool_detail::ReadBack(spool, offset, piece, static_cast<size_t>(size));
        Failed(failure))
      return failure;
    write(std::string_view(piece));
    offset += size;
    length -= size;
  }
  if (length > 0)
    write(std::string_view(spool.Memory).substr(static_cast<size_t>(offset - spool.FileSize),
                                                static_cast<size_t>(length)));
  return {};
}

template <typename Write>
bool CopyFromSpool(WebSpool& spool, int64_t offset, int64_t length, Write write) {
  std::string piece;
  Error failure = ReadFromSpool(spool, offset, length, piece, write);
  KeepFirst(spool.Failure, failure);
  return !Failed(failure);
}
