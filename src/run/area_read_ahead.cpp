#include "run/area_read_ahead.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "areas/file_area_record.h"
#include "platform/environment.h"

namespace {

constexpr size_t kDefaultThreadLimit = 8;
constexpr size_t kThreadLimit = 64;

void LookAheadAt(AreaReadAhead& readAhead, const FileSystem& fs, const RecordFile& records,
                 size_t index, int16_t number) {
  readAhead.lookedAt = index + 1;
  std::string hostPath;
  std::string dosPath = PeekAreaDirectory(records, number);
  if (!dosPath.empty()) hostPath = PeekHostDirectory(fs, dosPath);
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

void LookAhead(AreaReadAhead& readAhead, const FileSystem& fs, const RecordFile& records,
               const std::vector<int16_t>& numbers, size_t index) {
  size_t end = std::min(numbers.size(), index + readAhead.ahead + 1);
  for (size_t at = std::max(readAhead.lookedAt, index); at < end; ++at)
    LookAheadAt(readAhead, fs, records, at, numbers[at]);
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
