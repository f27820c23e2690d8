#include "run/area_read_ahead.h"

#include <algorithm>
#include <cstdint>

#include "areas/file_area_record.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/fault_seams.h"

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
  return entry ? JoinHostPath(parent->HostPath, entry->Name) : std::string();
}

void LookAheadAt(AreaReadAhead& readAhead, FileSystem& fs, const RecordFile& records,
                 size_t index, int16_t number, bool current) {
  readAhead.LookedAt = index + 1;
  std::string hostPath;
  std::string dosPath = PeekAreaDirectory(records, number);
  if (!dosPath.empty()) hostPath = PeekHostDirectory(fs, dosPath);
  if (hostPath.empty() && current && !dosPath.empty()) hostPath = ResolveHostDirectory(fs, dosPath);
  // Cached with its entries' facts already, or coming for an earlier area
  // (a shared directory).
  const CachedDirectory* cached = hostPath.empty() ? nullptr : PeekDirectory(fs.Cache, hostPath);
  if (!hostPath.empty() &&
      ((cached && !cached->Facts.empty()) || IsSubmitted(readAhead.Pool, hostPath)))
    hostPath.clear();
  // On a slow host, the listing: in a directory cached by now (listings
  // kept together), or in the download directory submitted here.
  std::shared_ptr<PreparedFile> listing;
  std::string listPath = readAhead.Pool.Slow ? PeekAreaListing(records, number) : std::string();
  size_t cut = listPath.find_last_of('\\');
  std::string listHost = listPath.empty() ? std::string() : PeekHostDirectory(fs, listPath);
  if (!listHost.empty()) {
    listing = SubmitFile(readAhead.Pool, listHost);
  } else if (!hostPath.empty() && cut != std::string::npos &&
             AsciiUpper(listPath.substr(0, cut + 1)) == dosPath) {
    listing = std::make_shared<PreparedFile>();
    SubmitDirectory(readAhead.Pool, hostPath, listing, listPath.substr(cut + 1));
  }
  if (!hostPath.empty() && !(listing && listHost.empty()))
    SubmitDirectory(readAhead.Pool, hostPath);
  if (readAhead.Directories.empty()) readAhead.First = index;
  readAhead.Directories.push_back(hostPath);
  readAhead.Listings.push_back(std::move(listing));
}

}  // namespace

namespace {

// TFILE_THREADS as a number, or 0.
size_t GivenThreads() {
  uint64_t threads = 0;
  if (!ParseDecimal(GetEnvironment("TFILE_THREADS"), threads)) return 0;
  return static_cast<size_t>(std::min<uint64_t>(threads, kThreadLimit));
}

}  // namespace

size_t RunThreads() {
  if (size_t given = GivenThreads()) return given;
  return std::min(CoreCount(), kDefaultThreadLimit);
}

bool StartAreaReadAhead(AreaReadAhead& readAhead, TaskPool& tasks, size_t threads) {
  size_t workers = AddWorkers(tasks, threads > 1 ? threads - 1 : 0);
  if (workers == 0) return false;
  StartDirectoryPool(readAhead.Pool, tasks, workers,
                     GivenThreads() != 0 ? workers : kMostStatWorkers);
  // For the tests: the host taken as slow from the start (listing files
  // read ahead too), which a local disk never is.
  if (FaultSetting(FaultSeam::SlowHost) == "1") readAhead.Pool.Slow = true;
  return true;
}

void LookAhead(AreaReadAhead& readAhead, FileSystem& fs, const RecordFile& records,
               const std::vector<int16_t>& numbers, size_t index) {
  // Enough to keep every worker busy while the writer is at one area.
  size_t ahead = std::clamp<size_t>(2 * readAhead.Pool.Workers.load(), 2, 128);
  size_t end = std::min(numbers.size(), index + ahead + 1);
  for (size_t at = std::max(readAhead.LookedAt, index); at < end; ++at)
    LookAheadAt(readAhead, fs, records, at, numbers[at], at == index);
  // Looked at before its parents were cached: now that it is next, once more.
  if (index < readAhead.First || index - readAhead.First >= readAhead.Directories.size()) return;
  std::string& hostPath = readAhead.Directories[index - readAhead.First];
  if (!hostPath.empty()) return;
  std::string dosPath = PeekAreaDirectory(records, numbers[index]);
  if (dosPath.empty()) return;
  std::string found = ResolveHostDirectory(fs, dosPath);
  if (found.empty() || IsSubmitted(readAhead.Pool, found)) return;
  const CachedDirectory* cached = PeekDirectory(fs.Cache, found);
  if (cached && !cached->Facts.empty()) return;
  SubmitDirectory(readAhead.Pool, found);
  hostPath = std::move(found);
}

void AdoptAreaDirectory(AreaReadAhead& readAhead, FileSystem& fs, size_t index) {
  fs.ReadAheadFiles.clear();  // an earlier area's, not opened
  while (!readAhead.Directories.empty() && readAhead.First <= index) {
    std::string hostPath = std::move(readAhead.Directories.front());
    std::shared_ptr<PreparedFile> listing = std::move(readAhead.Listings.front());
    readAhead.Directories.pop_front();
    readAhead.Listings.pop_front();
    bool current = readAhead.First++ == index;
    std::string listHost;
    ReadAheadFile taken;
    if (listing && TakeFile(readAhead.Pool, *listing, listHost, taken) && current)
      fs.ReadAheadFiles[listHost] = std::move(taken);
    if (hostPath.empty()) continue;
    std::list<CachedDirectory> node;
    // An area passed over leaves its directory unused: dropped.
    if (TakeDirectory(readAhead.Pool, hostPath, node) && current) AdoptDirectory(fs.Cache, node);
  }
}
