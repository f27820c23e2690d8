#include "web/web_spool.h"

#include <unistd.h>

#include <cerrno>

#include "platform/write_all.h"

namespace {

constexpr size_t kMemoryBound = 64 * 1024;

// The file is opened on the first spill: most spools never need one. Where
// it cannot be made (a file system without unnamed files, a full disk),
// the bytes stay in memory: the output is still right, only bigger to make.
bool OpenFile(WebSpool& spool) {
  if (spool.File.IsOpen()) return true;
  if (spool.NoFile) return false;
  spool.File = OpenPath(spool.Directory.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (spool.File.IsOpen()) return true;
  spool.NoFile = true;
  return false;
}

void Spill(WebSpool& spool) {
  if (!OpenFile(spool)) return;
  std::string_view rest = spool.Memory;
  while (!rest.empty()) {
    ssize_t written = pwrite(spool.File.Get(), rest.data(), rest.size(), spool.FileSize);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // What is written stays; the rest and what comes stay in memory.
      spool.Memory.erase(0, spool.Memory.size() - rest.size());
      spool.NoFile = true;
      return;
    }
    spool.FileSize += written;
    rest.remove_prefix(static_cast<size_t>(written));
  }
  spool.Memory.clear();
}

}  // namespace

int64_t SpoolSize(const WebSpool& spool) {
  return spool.FileSize + static_cast<int64_t>(spool.Memory.size());
}

void AppendToSpool(WebSpool& spool, std::string_view bytes) {
  spool.Memory.append(bytes);
  if (spool.Memory.size() >= kMemoryBound && !spool.NoFile) Spill(spool);
}

void ClearSpool(WebSpool& spool) {
  spool.Memory.clear();
  // Without the room given back, the file keeps growing: memory takes over.
  if (spool.FileSize > 0 && ftruncate(spool.File.Get(), 0) != 0) spool.NoFile = true;
  spool.FileSize = 0;
}

void ReleaseSpool(WebSpool& spool) {
  spool.Memory = std::string();
  spool.File.Reset();
  spool.FileSize = 0;
}

namespace spool_detail {

Error ReadBack(const WebSpool& spool, int64_t offset, std::string& piece, size_t size) {
  piece.resize(size);
  ssize_t got = ReadAllAt(spool.File.Get(), piece.data(), size, offset);
  if (got == static_cast<ssize_t>(size)) return {};
  return Error{got >= 0 ? EIO : errno, spool.Directory, Step::Read};
}

}  // namespace spool_detail
