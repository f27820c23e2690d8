#include "run/area_read_ahead.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "areas/file_area_record.h"
#include "platform/dos_path.h"
#include "platform/environment.h"

namespace {

constexpr size_t kDefaultThreadLimit = 8;
constexpr size_t kThreadLimit = 64;

// The host directory of the area that is read next: its parents are read
// now if need be, as the area's own presence check reads them next, in the
// same order; so a board's first areas (and a board of one large area) are
// read ahead too.
std::string ResolveHostDirectory(FileSystem& fs, std::string dosPath) {
  while (!dosPath.empty() && (dosPath.back() == '\\' || dosPath.back() == '/')) dosPath.pop_back();
  if (dosPath.empty()) return {};
  CachedDirectory* parent = nullptr;
  std::string last;
  if (ResolveParent(fs, dosPath, parent, last) != kDosOk || last.empty()) return {};
  const DirEntry* entry = LookupEntry(*parent, last);
  return entry ? JoinHostPath(parent->hostPath, entry->name) : std::string();
}

void LookAheadAt(AreaReadAhead& readAhead, FileSystem& fs, const RecordFile& records,
                 size_t index, int16_t number, bool current) {
  readAhead.lookedAt = index + 1;
  std::string hostPath;
  std::string dosPath = PeekAreaDirectory(records, number);
  if (!dosPath.empty()) hostPath = PeekHostDirectory(fs, dosPath);
  if (hostPath.empty() && current && !dosPath.empty()) hostPath = ResolveHostDirectory(fs, dosPath);
  // Cached with its entries' facts already, or coming for an earlier area
  // (a shared directory).
  const CachedDirectory* cached = hostPath.empty() ? nullptr : PeekDirectory(fs.cache, hostPath);
  if (!hostPath.empty() &&
      ((cached && !cached->facts.empty()) || IsSubmitted(readAhead.pool, hostPath)))
    hostPath.clear();
  if (!hostPath.empty()) SubmitDirectory(readAhead.pool, hostPath);
  if (readAhead.directories.empty()) readAhead.first = index;
  readAhead.directories.push_back(hostPath);
}

}  // namespace

size_t RunThreads() {
  std::string text = GetEnvironment("TFILE_THREADS");
  size_t threads = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size() && threads > 0)
    return std::min(threads, kThreadLimit);
  size_t cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, kDefaultThreadLimit);
}

void StartAreaReadAhead(AreaReadAhead& readAhead, size_t threads) {
  size_t workers = threads > 1 ? threads - 1 : 0;
  // Enough to keep every worker busy while the writer is at one area.
  readAhead.ahead = std::clamp<size_t>(2 * workers, 2, 16);
  StartDirectoryPool(readAhead.pool, workers);
}

void LookAhead(AreaReadAhead& readAhead, FileSystem& fs, const RecordFile& records,
               const std::vector<int16_t>& numbers, size_t index) {
  size_t end = std::min(numbers.size(), index + readAhead.ahead + 1);
  for (size_t at = std::max(readAhead.lookedAt, index); at < end; ++at)
    LookAheadAt(readAhead, fs, records, at, numbers[at], at == index);
  // Looked at before its parents were cached: now that it is next, once more.
  if (index < readAhead.first || index - readAhead.first >= readAhead.directories.size()) return;
  std::string& hostPath = readAhead.directories[index - readAhead.first];
  if (!hostPath.empty()) return;
  std::string dosPath = PeekAreaDirectory(records, numbers[index]);
  if (dosPath.empty()) return;
  std::string found = ResolveHostDirectory(fs, dosPath);
  if (found.empty() || IsSubmitted(readAhead.pool, found)) return;
  const CachedDirectory* cached = PeekDirectory(fs.cache, found);
  if (cached && !cached->facts.empty()) return;
  SubmitDirectory(readAhead.pool, found);
  hostPath = std::move(found);
}

void AdoptAreaDirectory(AreaReadAhead& readAhead, FileSystem& fs, size_t index) {
  while (!readAhead.directories.empty() && readAhead.first <= index) {
    std::string hostPath = std::move(readAhead.directories.front());
    readAhead.directories.pop_front();
    bool current = readAhead.first++ == index;
    if (hostPath.empty()) continue;
    std::list<CachedDirectory> node;
    // An area passed over leaves its directory unused: dropped.
    if (TakeDirectory(readAhead.pool, hostPath, node) && current) AdoptDirectory(fs.cache, node);
  }
}
