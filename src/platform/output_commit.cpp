#include "platform/output_commit.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "platform/ascii.h"
#include "platform/commit_journal.h"
#include "platform/directory_tree.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/fault_seams.h"
#include "platform/file_mode.h"
#include "platform/same_file.h"
#include "platform/stop_flag.h"
#include "platform/task_pool.h"
#include "platform/write_all.h"

namespace {

constexpr char kLockName[] = ".tfile.lock";
constexpr char kJournalName[] = ".tfile.journal";
constexpr std::string_view kMarker = ".tfile-";
constexpr int kDefaultLockWait = 300;  // seconds
constexpr auto kLockRetry = std::chrono::milliseconds(20);
constexpr auto kLockNotice = std::chrono::seconds(2);
constexpr size_t kLargestJournal = 1 << 20;

struct Faults {
  int FailAt = 0;     // the output (from 1) whose replacement fails
  int StopAfter = 0;  // the output after which the process is killed
  bool NoExchange = false;
  bool PauseBeforeCommit = false;
};

// A number of the test seam: 0 when it is none.
int ParseIndex(std::string_view text) {
  uint64_t value = 0;
  return ParseDecimal(text, value) && value <= 1000000 ? static_cast<int>(value) : 0;
}

// The one place the commit's test seam is read.
Faults ReadFaults() {
  Faults faults;
  std::string all = FaultSetting(FaultSeam::Commit);
  std::string_view rest = all;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view fault = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    constexpr std::string_view kStop = "stop-after-exchange-", kFail = "exchange-";
    if (fault == "no-exchange") {
      faults.NoExchange = true;
    } else if (fault == "pause-before-commit") {
      faults.PauseBeforeCommit = true;
    } else if (fault.starts_with(kStop)) {
      faults.StopAfter = ParseIndex(fault.substr(kStop.size()));
    } else if (fault.starts_with(kFail)) {
      faults.FailAt = ParseIndex(fault.substr(kFail.size()));
    }
  }
  return faults;
}

int LockWaitSeconds() {
  uint64_t seconds = 0;
  if (!ParseDecimal(GetEnvironment("TFILE_LOCK_WAIT"), seconds) || seconds > 9999999)
    return kDefaultLockWait;
  return static_cast<int>(seconds);
}

// The DOS directory for a message: "C:\PB", "C:\", or "." for the current one.
std::string DosDirectoryOf(std::string_view dosPath) {
  std::string prefix = DosPrefixOf(dosPath);
  if (prefix.empty()) return ".";
  if (prefix.size() > 1 && prefix.back() != ':' && prefix[prefix.size() - 2] != ':')
    prefix.pop_back();
  return prefix;
}

std::string Where(const std::string& dosPath, const std::string& hostPath) {
  return dosPath.empty() ? hostPath : dosPath + " (" + hostPath + ")";
}

// One directory of the outputs, however many names lead to it.
struct Place {
  Fd Directory;
  struct stat Identity {};
  std::string HostPath;   // resolved, absolute
  std::string DosPrefix;  // of the first output configured in it
  Fd Lock;
  std::vector<JournalOutput> Outputs;
  std::vector<EntryClaimOf> Claims;  // of each of Outputs
  bool JournalWritten = false;

  std::string LockHost() const { return JoinHostPath(HostPath, kLockName); }
  std::string LockDos() const { return DosPrefix + kLockName; }
};

// Releases the locks when the commit or the recovery ends. The lock file
// goes with the lock, so none stays beside the outputs; a run that locked
// a file just removed sees that the name no longer leads to it.
struct Places {
  std::vector<Place> All;
  Places() = default;
  Places(const Places&) = delete;
  Places& operator=(const Places&) = delete;
  ~Places() {
    for (auto it = All.rbegin(); it != All.rend(); ++it) {
      if (!it->Lock.IsOpen()) continue;
      struct stat held {}, named {};
      if (fstat(it->Lock.Get(), &held) == 0 &&
          fstatat(it->Directory.Get(), kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameIdentity(held, named))
        unlinkat(it->Directory.Get(), kLockName, 0);
      it->Lock.Reset();
    }
  }
};

bool Fail(CommitFailure& failure, Error cause, std::string dosPath, std::string problem = "",
          int index = -1) {
  failure = CommitFailure{std::move(cause), index, std::move(dosPath), std::move(problem), true};
  return false;
}

// Opens the directory of every output once, by its resolved path, and
// puts the directories in the order of their identities. placeOf tells
// each output's directory.
bool OpenPlaces(const std::vector<CommitOutput>& outputs, Places& places,
                std::vector<size_t>& placeOf, CommitFailure& failure) {
  std::vector<struct stat> identities;
  for (const CommitOutput& output : outputs) {
    std::string parent = HostParentOf(output.TargetPath);
    std::string dosDirectory = DosPrefixOf(output.DosName) + kLockName;
    std::unique_ptr<char, decltype(&free)> real(realpath(parent.c_str(), nullptr), &free);
    if (!real) return Fail(failure, Error{errno, JoinHostPath(parent, kLockName), Step::Lock},
                           dosDirectory);
    // Resolved just now: a link at its last step is not expected.
    Fd directory = OpenPath(real.get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    struct stat identity {};
    if (!directory.IsOpen() || fstat(directory.Get(), &identity) != 0)
      return Fail(failure, Error{errno, JoinHostPath(real.get(), kLockName), Step::Lock},
                  dosDirectory);
    auto found = std::find_if(places.All.begin(), places.All.end(), [&](const Place& place) {
      return SameIdentity(place.Identity, identity);
    });
    if (found == places.All.end()) {
      Place place;
      place.Directory = std::move(directory);
      place.Identity = identity;
      place.HostPath = real.get();
      place.DosPrefix = DosPrefixOf(output.DosName);
      places.All.push_back(std::move(place));
      found = places.All.end() - 1;
    }
    found->Outputs.push_back({HostBaseOf(output.TargetPath), output.IsDirectory});
    found->Claims.push_back(output.ClaimEntry);
    identities.push_back(identity);
  }
  std::sort(places.All.begin(), places.All.end(), [](const Place& a, const Place& b) {
    return a.Identity.st_dev != b.Identity.st_dev ? a.Identity.st_dev < b.Identity.st_dev
                                                  : a.Identity.st_ino < b.Identity.st_ino;
  });
  placeOf.clear();
  for (const struct stat& identity : identities) {
    for (size_t i = 0; i < places.All.size(); ++i)
      if (SameIdentity(places.All[i].Identity, identity)) placeOf.push_back(i);
  }
  return true;
}

// --- The lock ------------------------------------------------------------

// Opens the lock file, creating it where there is none: never through a
// link, never blocking on a FIFO.
Fd OpenLockFile(const Place& place) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Fd fd = OpenAt(place.Directory, kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd.IsOpen() || errno != ENOENT) return fd;
    fd = OpenAt(place.Directory, kLockName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK,
                0644);
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  errno = EAGAIN;
  return Fd();
}

bool LockPlace(Place& place, int waitSeconds, CommitFailure& failure) {
  auto fail = [&](int code, std::string problem = "") {
    return Fail(failure, Error{code, place.LockHost(), Step::Lock}, place.LockDos(),
                std::move(problem));
  };
  auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Fd fd = OpenLockFile(place);
    if (!fd.IsOpen()) {
      if (errno == ELOOP) return fail(ELOOP, "it is not a regular file");
      return fail(errno);
    }
    struct stat held {};
    if (fstat(fd.Get(), &held) != 0) return fail(errno);
    if (!S_ISREG(held.st_mode)) return fail(EINVAL, "it is not a regular file");
    // Another run holds it: tried again at short intervals, so that a
    // termination signal or the end of the wait is seen.
    while (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return fail(errno);
      if (StopRequested()) return fail(EINTR);
      auto waited = std::chrono::steady_clock::now() - start;
      if (waited >= std::chrono::seconds(waitSeconds)) return fail(EWOULDBLOCK);
      if (!told && waited >= kLockNotice) {
        std::string text = "tfile: waiting for another run that holds " +
                           Where(place.LockDos(), place.LockHost()) + "\n";
        fputs(text.c_str(), stderr);
        fflush(stderr);
        told = true;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
    struct stat named {};
    if (fstatat(place.Directory.Get(), kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameIdentity(held, named)) {
      place.Lock = std::move(fd);
      return true;
    }
  }
  return fail(EAGAIN);
}

bool LockAll(Places& places, CommitFailure& failure) {
  int waitSeconds = LockWaitSeconds();
  for (Place& place : places.All)
    if (!LockPlace(place, waitSeconds, failure)) return false;
  return true;
}

// --- The journal -----------------------------------------------------------

std::string RandomLetters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string letters(6, 'X');
  for (char& c : letters) c = kLetters[device() % (sizeof kLetters - 1)];
  return letters;
}

std::string TemporaryName(const std::string& name) {
  return "." + name + std::string(kMarker) + std::to_string(getpid()) + "-" + RandomLetters();
}

int SyncDirectory(const Fd& directory) { return fsync(directory.Get()) == 0 ? 0 : errno; }

// Written whole under another name, synced, then renamed in: a journal is
// either there and complete or not there at all. Only the run's user may
// read it.
int WriteJournal(Place& place, const std::vector<JournalEntry>& entries) {
  std::string name;
  Fd fd;
  for (int attempt = 0; attempt < 100 && !fd.IsOpen(); ++attempt) {
    name = TemporaryName(kJournalName);
    fd = OpenAt(place.Directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd.IsOpen() && errno != EEXIST) return errno;
  }
  if (!fd.IsOpen()) return EEXIST;
  std::string bytes = EncodeJournal(entries);
  int error = fchmod(fd.Get(), 0600) == 0 ? 0 : errno;
  if (!error) error = WriteAll(fd.Get(), bytes.data(), bytes.size());
  if (!error && fsync(fd.Get()) != 0) error = errno;
  if (int closed = fd.Close(); !error) error = closed;
  if (!error && renameat(place.Directory.Get(), name.c_str(), place.Directory.Get(),
                         kJournalName) != 0)
    error = errno;
  if (!error) error = SyncDirectory(place.Directory);
  if (error) unlinkat(place.Directory.Get(), name.c_str(), 0);
  place.JournalWritten = place.JournalWritten || !error;
  return error;
}

void RemoveJournals(Places& places) {
  for (Place& place : places.All) {
    if (!place.JournalWritten) continue;
    unlinkat(place.Directory.Get(), kJournalName, 0);
    SyncDirectory(place.Directory);
    place.JournalWritten = false;
  }
}

// --- The steps ------------------------------------------------------------

struct Item {
  JournalEntry Entry;
  size_t Place = 0;
  Fd OldDirectory;  // the old version of a directory output, checked
  Fd NewDirectory;  // its new version, which took the old one's foreign entries
  EntryClaimOf ClaimEntry;  // of the old directory
};

std::vector<JournalEntry> EntriesOf(const std::vector<Item>& items, size_t place) {
  std::vector<JournalEntry> entries;
  for (const Item& item : items)
    if (item.Place == place) entries.push_back(item.Entry);
  return entries;
}

int WriteJournals(Places& places, const std::vector<Item>& items, size_t& failed) {
  for (size_t i = 0; i < places.All.size(); ++i) {
    std::vector<JournalEntry> entries = EntriesOf(items, i);
    if (entries.empty()) continue;
    if (int error = WriteJournal(places.All[i], entries); error != 0) {
      failed = i;
      return error;
    }
  }
  return 0;
}

int DirectoryOf(const Places& places, const Item& item) {
  return places.All[item.Place].Directory.Get();
}

bool Exists(int directory, const std::string& name) {
  struct stat info {};
  return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The name holds the new version of the item.
bool HoldsNew(int directory, const std::string& name, const JournalEntry& entry) {
  struct stat info {};
  return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<uint64_t>(info.st_dev) == entry.Device &&
         static_cast<uint64_t>(info.st_ino) == entry.Inode;
}

int Rename(int directory, const std::string& from, const std::string& to) {
  return renameat(directory, from.c_str(), directory, to.c_str()) == 0 ? 0 : errno;
}

int Exchange(int directory, const std::string& a, const std::string& b) {
  return renameat2(directory, a.c_str(), directory, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int Link(int directory, const std::string& from, const std::string& to) {
  return linkat(directory, from.c_str(), directory, to.c_str(), 0) == 0 ? 0 : errno;
}

void SyncAll(const Places& places) {
  // After the outputs are in place a failed sync cannot be turned back
  // safely; the renames themselves have been done.
  for (const Place& place : places.All) SyncDirectory(place.Directory);
}

// The new versions reach the disk before any journal names them: one
// syncfs per file system instead of a sync per file.
bool SyncFileSystems(const Places& places, CommitFailure& failure) {
  std::vector<dev_t> synced;
  for (const Place& place : places.All) {
    if (std::find(synced.begin(), synced.end(), place.Identity.st_dev) != synced.end()) continue;
    if (syncfs(place.Directory.Get()) != 0)
      return Fail(failure, Error{errno, place.LockHost(), Step::Sync}, place.LockDos());
    synced.push_back(place.Identity.st_dev);
  }
  return true;
}

int PutInPlace(int directory, const JournalEntry& entry, bool noExchange) {
  switch (entry.Step) {
    case CommitStep::Exchange:
      return noExchange ? EINVAL : Exchange(directory, entry.Temp, entry.Target);
    case CommitStep::LinkOld: {
      if (int error = Link(directory, entry.Target, entry.Backup); error != 0) return error;
      int error = Rename(directory, entry.Temp, entry.Target);
      if (error != 0) unlinkat(directory, entry.Backup.c_str(), 0);
      return error;
    }
    case CommitStep::MoveOld: {
      if (int error = Rename(directory, entry.Target, entry.Backup); error != 0) return error;
      int error = Rename(directory, entry.Temp, entry.Target);
      if (error != 0) Rename(directory, entry.Backup, entry.Target);
      return error;
    }
    case CommitStep::Create:
      return Rename(directory, entry.Temp, entry.Target);
  }
  return EINVAL;
}

// Puts the old version back under the target's name and the new one under
// the temporary's. The item is in place.
int TurnBack(int directory, const JournalEntry& entry) {
  switch (entry.Step) {
    case CommitStep::Exchange:
      return Exchange(directory, entry.Temp, entry.Target);
    case CommitStep::LinkOld:
      // A second name for the new version first, so the target never goes
      // missing; without it the new version is simply dropped.
      Link(directory, entry.Target, entry.Temp);
      return Rename(directory, entry.Backup, entry.Target);
    case CommitStep::MoveOld:
      if (int error = Rename(directory, entry.Target, entry.Temp); error != 0) return error;
      return Rename(directory, entry.Backup, entry.Target);
    case CommitStep::Create:
      return Rename(directory, entry.Target, entry.Temp);
  }
  return EINVAL;
}

// Where the exchange is missing, this and every later exchange is done by
// the fallback instead, and the journals say so before any of them starts.
int SwitchToFallback(std::vector<Item>& items, size_t from, Places& places) {
  for (size_t i = from; i < items.size(); ++i) {
    JournalEntry& entry = items[i].Entry;
    if (entry.Step != CommitStep::Exchange) continue;
    entry.Step = entry.IsDirectory ? CommitStep::MoveOld : CommitStep::LinkOld;
    entry.Backup = entry.Temp + "~";
  }
  size_t failed = 0;
  return WriteJournals(places, items, failed);
}

// An old directory goes through the descriptor it was checked through,
// whatever its name now leads to; the name itself only when it still
// leads there.
void RemoveOldDirectory(int directory, const Item& item) {
  if (!item.OldDirectory.IsOpen()) return;
  if (item.ClaimEntry) {
    // What was carried is in the new version, and what came since is
    // carried now; anything else stays (and so does the directory).
    SettleOldEntries(item.OldDirectory, item.NewDirectory, item.ClaimEntry);
  } else {
    RemoveContents(item.OldDirectory);
  }
  struct stat old {}, named {};
  if (fstat(item.OldDirectory.Get(), &old) == 0 &&
      fstatat(directory, item.Entry.Backup.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameIdentity(old, named))
    unlinkat(directory, item.Entry.Backup.c_str(), AT_REMOVEDIR);
}

// A temporary of the output is the run's when it belongs to the run's user,
// or to the output's own owner (a run as root gives a replaced listing's
// temporary the old listing's owner).
bool OwnedByTheRun(const Fd& directory, const struct stat& entry, const std::string& output) {
  if (entry.st_uid == geteuid()) return true;
  struct stat target {};
  return fstatat(directory.Get(), output.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
         target.st_uid == entry.st_uid;
}

// Removes a version of an output that is the run's to remove (opened:
// the same, locked). A directory whose entries are claimed gives up only
// what the program wrote and what the output's version in place holds too;
// an old version known from the journal carries the rest there first.
void RemoveVersionAt(const Fd& directory, const std::string& name, const Fd& opened,
                     const std::string& output, const EntryClaimOf& claim, bool isOld) {
  struct stat info {};
  if (claim && fstat(opened.Get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    Fd now = OpenAt(directory, output.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (isOld) SettleOldEntries(opened, now, claim);
    else RemoveDuplicateEntries(opened, now, claim);
    unlinkat(directory.Get(), name.c_str(), AT_REMOVEDIR);  // stays when anything is left
    return;
  }
  RemoveTreeAt(directory, name);
}

// Removes what a name of a killed run's journal holds, when it is the
// run's and no live run holds it locked (as its temporary).
void RemoveOwnedAt(const Fd& directory, const std::string& name, const std::string& output,
                   const EntryClaimOf& claim, bool isOld) {
  struct stat named {}, opened {};
  if (name.empty() ||
      fstatat(directory.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !OwnedByTheRun(directory, named, output))
    return;
  if (S_ISREG(named.st_mode) || S_ISDIR(named.st_mode)) {
    Fd fd = OpenAt(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd.IsOpen() || fstat(fd.Get(), &opened) != 0 || !SameIdentity(named, opened) ||
        flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
      return;
    RemoveVersionAt(directory, name, fd, output, claim, isOld);
    return;
  }
  RemoveTreeAt(directory, name);
}

// Side by side where there is a pool: the last name of a big old file
// frees its cached pages and blocks before the unlink returns, tens of
// milliseconds for a catalogue of a hundred megabytes.
void RemoveOldVersions(const Places& places, const std::vector<Item>& items,
                       TaskPool* tasks = nullptr) {
  RunEach(tasks, items.size(), [&](size_t index) {
    const Item& item = items[index];
    if (item.Entry.Step == CommitStep::Create) return;
    const Fd& directory = places.All[item.Place].Directory;
    if (item.Entry.IsDirectory && item.OldDirectory.IsOpen()) {
      RemoveOldDirectory(directory.Get(), item);
    } else if (item.Entry.IsDirectory) {
      RemoveOwnedAt(directory, item.Entry.Backup, item.Entry.Target, item.ClaimEntry, true);
    } else {
      unlinkat(directory.Get(), item.Entry.Backup.c_str(), 0);
    }
  });
}

// An old directory output: a directory (no link), holding nothing under
// the program's names that it did not write. Opened once, to be removed
// through this descriptor; what else it holds is carried into the new
// version now, the last step before the exchange.
bool CheckOldDirectory(const Place& place, const CommitOutput& output, Item& item, size_t index,
                       CommitFailure& failure) {
  auto fail = [&](int code, std::string problem = "") {
    return Fail(failure, Error{code, output.TargetPath, Step::Replace}, output.DosName,
                std::move(problem), static_cast<int>(index));
  };
  struct stat named {};
  if (fstatat(place.Directory.Get(), item.Entry.Target.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return fail(errno);
  if (S_ISLNK(named.st_mode)) return fail(ELOOP, "it has been replaced by a symlink");
  item.OldDirectory = OpenAt(place.Directory, item.Entry.Target.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!item.OldDirectory.IsOpen()) return fail(errno);
  item.ClaimEntry = output.ClaimEntry;
  if (!output.ClaimEntry) return true;
  item.NewDirectory = OpenAt(place.Directory, item.Entry.Temp.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  struct stat made {};
  if (!item.NewDirectory.IsOpen() || fstat(item.NewDirectory.Get(), &made) != 0) return fail(errno);
  if (static_cast<uint64_t>(made.st_ino) != item.Entry.Inode ||
      static_cast<uint64_t>(made.st_dev) != item.Entry.Device)
    return fail(EAGAIN);
  CarryFailure carry;
  if (CarryEntries(item.OldDirectory, JoinHostPath(place.HostPath, item.Entry.Target),
                   item.NewDirectory, output.ClaimEntry, carry))
    return true;
  using Kind = CarryFailure::Kind;
  if (carry.What == Kind::Failed && carry.Name.empty()) return fail(carry.Cause.Errno);
  int code = carry.What == Kind::Reserved ? EEXIST
             : carry.What == Kind::MountPoint ? EXDEV
                                              : carry.Cause.Errno;
  return fail(code, DescribeCarryFailure(carry, true));
}

// Where each output stands before the commit: its new version's identity,
// whether an old one is there to be exchanged.
bool Survey(const std::vector<CommitOutput>& outputs, const Places& places,
            const std::vector<size_t>& placeOf, std::vector<Item>& items,
            CommitFailure& failure) {
  items.resize(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    const CommitOutput& output = outputs[i];
    Item& item = items[i];
    item.Place = placeOf[i];
    const Place& place = places.All[item.Place];
    item.Entry.IsDirectory = output.IsDirectory;
    item.Entry.Target = HostBaseOf(output.TargetPath);
    item.Entry.Temp = HostBaseOf(output.TempPath);
    auto fail = [&](int code, const std::string& path) {
      return Fail(failure, Error{code, path, Step::Replace}, output.DosName, "",
                  static_cast<int>(i));
    };
    struct stat info {};
    if (fstatat(place.Directory.Get(), item.Entry.Temp.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return fail(errno, output.TempPath);
    item.Entry.Device = static_cast<uint64_t>(info.st_dev);
    item.Entry.Inode = static_cast<uint64_t>(info.st_ino);
    if (fstatat(place.Directory.Get(), item.Entry.Target.c_str(), &info, AT_SYMLINK_NOFOLLOW) !=
        0) {
      if (errno != ENOENT) return fail(errno, output.TargetPath);
      continue;
    }
    if (!output.IsDirectory && S_ISDIR(info.st_mode)) return fail(EISDIR, output.TargetPath);
    if (output.IsDirectory && !CheckOldDirectory(place, output, item, i, failure)) return false;
    item.Entry.Step = CommitStep::Exchange;
    item.Entry.Backup = item.Entry.Temp;  // the exchange leaves the old version there
  }
  return true;
}

// --- Recovery ----------------------------------------------------------------

// The journal of a place, when it is one the run may act on. False with
// the reason when there is one it may not; entries empty when there is none.
bool ReadJournal(const Place& place, std::vector<JournalEntry>& entries,
                 CommitFailure& failure) {
  entries.clear();
  std::string host = JoinHostPath(place.HostPath, kJournalName);
  std::string dos = place.DosPrefix + kJournalName;
  auto refuse = [&](int code, std::string problem) {
    return Fail(failure, Error{code, host, Step::Recover}, dos, std::move(problem));
  };
  struct stat named {};
  if (fstatat(place.Directory.Get(), kJournalName, &named, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || refuse(errno, "");
  if (!S_ISREG(named.st_mode)) return refuse(EINVAL, "is not a regular file");
  if (named.st_uid != geteuid()) return refuse(EPERM, "belongs to another user");
  Fd fd = OpenAt(place.Directory, kJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat opened {};
  if (!fd.IsOpen() || fstat(fd.Get(), &opened) != 0) return refuse(errno, "");
  if (!SameIdentity(named, opened) || opened.st_size > static_cast<off_t>(kLargestJournal))
    return refuse(EINVAL, "cannot be read as a journal");
  std::string bytes(static_cast<size_t>(opened.st_size), '\0');
  ssize_t got = pread(fd.Get(), bytes.data(), bytes.size(), 0);
  if (got < 0) return refuse(errno, "");
  bytes.resize(static_cast<size_t>(got));
  if (!DecodeJournal(bytes, entries)) return refuse(EINVAL, "cannot be read as a journal");
  std::string problem = JournalProblem(entries, place.Outputs);
  if (!problem.empty()) {
    entries.clear();
    return refuse(EINVAL, problem);
  }
  return true;
}

// Finishes the commit a killed run left when every new version is still
// there, else undoes it. 0, or the errno of the step that failed (the
// output's name in failedName).
int Resolve(const Places& places, const std::vector<Item>& items, std::string& failedName) {
  // No output in place yet: the run may have died while it wrote the
  // journals of several directories, so not all of them need be there, and
  // the commit is undone. Once one is in place every journal was written.
  bool finished = std::any_of(items.begin(), items.end(), [&](const Item& item) {
    return HoldsNew(DirectoryOf(places, item), item.Entry.Target, item.Entry);
  });
  for (size_t i = 0; finished && i < items.size(); ++i) {
    const Item& item = items[i];
    int directory = DirectoryOf(places, item);
    const JournalEntry& entry = item.Entry;
    if (HoldsNew(directory, entry.Target, entry)) continue;
    int error = HoldsNew(directory, entry.Temp, entry) ? 0 : ENOENT;
    if (error == 0) {
      switch (entry.Step) {
        case CommitStep::Exchange:
          error = Exists(directory, entry.Target) ? Exchange(directory, entry.Temp, entry.Target)
                                                  : Rename(directory, entry.Temp, entry.Target);
          break;
        case CommitStep::LinkOld:
          if (!Exists(directory, entry.Backup)) {
            error = Link(directory, entry.Target, entry.Backup);
            if (error == ENOENT) error = 0;
          }
          if (error == 0) error = Rename(directory, entry.Temp, entry.Target);
          break;
        case CommitStep::MoveOld:
          if (!Exists(directory, entry.Backup) && Exists(directory, entry.Target))
            error = Rename(directory, entry.Target, entry.Backup);
          if (error == 0) error = Rename(directory, entry.Temp, entry.Target);
          break;
        case CommitStep::Create:
          error = Rename(directory, entry.Temp, entry.Target);
          break;
      }
    }
    if (error != 0) {
      finished = false;
      break;
    }
  }
  if (finished) {
    SyncAll(places);
    RemoveOldVersions(places, items);
    SyncAll(places);
    return 0;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    int directory = DirectoryOf(places, *it);
    const JournalEntry& entry = it->Entry;
    int error = 0;
    if (HoldsNew(directory, entry.Target, entry)) {
      error = TurnBack(directory, entry);
    } else if (entry.Step == CommitStep::MoveOld && !Exists(directory, entry.Target) &&
               Exists(directory, entry.Backup)) {
      error = Rename(directory, entry.Backup, entry.Target);
    } else if (entry.Step == CommitStep::LinkOld && Exists(directory, entry.Target)) {
      unlinkat(directory, entry.Backup.c_str(), 0);
    }
    if (error != 0) {
      failedName = JoinHostPath(places.All[it->Place].HostPath, entry.Target);
      return error;
    }
  }
  SyncAll(places);
  for (const Item& item : items)
    RemoveOwnedAt(places.All[item.Place].Directory, item.Entry.Temp, item.Entry.Target,
                  item.ClaimEntry, false);
  return 0;
}

bool IsAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// The output of the place whose temporary the name is, or nullptr.
const JournalOutput* TemporaryOwner(const std::vector<JournalOutput>& outputs,
                                    const std::string& name, pid_t& pid) {
  for (const JournalOutput& output : outputs)
    if (IsTemporaryOf(name, output.Name, pid)) return &output;
  return nullptr;
}

// Removes the temporaries of dead runs: each the exact temporary of an
// output of the place (or of its journal), the run's (above), of the kind
// that output makes, whose process is gone and whose lock nothing
// holds. Called under the directory's lock, after its journal was settled.
void RemoveStale(const Place& place) {
  std::vector<JournalOutput> outputs = place.Outputs;
  outputs.push_back({kJournalName, false});
  std::vector<DirectoryEntry> entries;
  ReadDirectoryEntries(place.Directory, entries);
  for (const DirectoryEntry& entry : entries) {
    pid_t pid = 0;
    const JournalOutput* output = TemporaryOwner(outputs, entry.Name, pid);
    if (!output || pid == getpid() || IsAlive(pid)) continue;
    struct stat named {}, opened {};
    if (fstatat(place.Directory.Get(), entry.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !OwnedByTheRun(place.Directory, named, output->Name) ||
        (output->IsDirectory ? !S_ISDIR(named.st_mode) : !S_ISREG(named.st_mode)))
      continue;
    Fd fd = OpenAt(place.Directory, entry.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd.IsOpen() || fstat(fd.Get(), &opened) != 0 || !SameIdentity(named, opened) ||
        flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    size_t index = static_cast<size_t>(output - outputs.data());
    RemoveVersionAt(place.Directory, entry.Name, fd, output->Name,
                    index < place.Claims.size() ? place.Claims[index] : EntryClaimOf(), false);
  }
}

// The mkstemp pattern of a temporary beside the target.
std::string TemporaryPattern(const std::string& targetPath) {
  return JoinHostPath(HostParentOf(targetPath), "." + HostBaseOf(targetPath) +
                                                    std::string(kMarker) +
                                                    std::to_string(getpid()) + "-XXXXXX");
}

// The directory itself cannot take a new file: said of the directory.
bool IsUnwritable(int errorNumber) {
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS ||
         errorNumber == ENOSPC || errorNumber == EDQUOT;
}

}  // namespace

bool CommitOutputs(const std::vector<CommitOutput>& outputs, CommitFailure& failure,
                   TaskPool* tasks) {
  failure = CommitFailure{};
  if (outputs.empty()) return true;
  Faults faults = ReadFaults();
  if (faults.PauseBeforeCommit) raise(SIGSTOP);
  Places places;
  std::vector<size_t> placeOf;
  // A signal may still end the run while it waits for a lock; once every
  // lock is held, the commit runs to its end.
  if (!OpenPlaces(outputs, places, placeOf, failure) || !LockAll(places, failure)) return false;
  std::vector<Item> items;
  if (!Survey(outputs, places, placeOf, items, failure) || !SyncFileSystems(places, failure))
    return false;
  size_t failedPlace = 0;
  if (int code = WriteJournals(places, items, failedPlace); code != 0) {
    const Place& place = places.All[failedPlace];
    RemoveJournals(places);
    return Fail(failure, Error{code, JoinHostPath(place.HostPath, kJournalName), Step::Journal},
                place.DosPrefix + kJournalName);
  }
  size_t placed = 0;
  int error = 0;
  for (; placed < items.size(); ++placed) {
    Item& item = items[placed];
    int directory = DirectoryOf(places, item);
    error = faults.FailAt == static_cast<int>(placed + 1)
                ? EPERM
                : PutInPlace(directory, item.Entry, faults.NoExchange);
    if ((error == EINVAL || error == ENOSYS) && item.Entry.Step == CommitStep::Exchange) {
      error = SwitchToFallback(items, placed, places);
      if (error == 0) error = PutInPlace(directory, item.Entry, false);
    }
    if (error != 0) break;
    if (faults.StopAfter == static_cast<int>(placed + 1)) raise(SIGKILL);
  }
  if (error != 0) {
    Fail(failure, Error{error, outputs[placed].TargetPath, Step::Replace},
         outputs[placed].DosName, "", static_cast<int>(placed));
    while (placed > 0) {
      const Item& item = items[--placed];
      if (TurnBack(DirectoryOf(places, item), item.Entry) != 0) {
        // The journals stay: the next run finishes or undoes the commit,
        // and needs every name they hold.
        failure.OldKept = false;
        for (Place& place : places.All) place.JournalWritten = false;
        return false;
      }
    }
    SyncAll(places);
    RemoveJournals(places);
    return false;
  }
  SyncAll(places);
  RemoveOldVersions(places, items, tasks);
  SyncAll(places);
  RemoveJournals(places);
  return true;
}

bool RecoverOutputs(const std::vector<CommitOutput>& outputs, CommitFailure& failure) {
  failure = CommitFailure{};
  if (outputs.empty()) return true;
  Places places;
  std::vector<size_t> placeOf;
  if (!OpenPlaces(outputs, places, placeOf, failure) || !LockAll(places, failure)) return false;
  // Every journal is read and checked before any is acted on: one that
  // cannot be trusted leaves everything as it is.
  std::vector<Item> items;
  for (size_t i = 0; i < places.All.size(); ++i) {
    std::vector<JournalEntry> entries;
    if (!ReadJournal(places.All[i], entries, failure)) return false;
    places.All[i].JournalWritten = !entries.empty();
    for (JournalEntry& entry : entries) {
      Item item{std::move(entry), i, Fd(), Fd(), {}};
      // A site's old version gives up only what the new one holds too.
      for (size_t k = 0; k < outputs.size(); ++k)
        if (placeOf[k] == i && HostBaseOf(outputs[k].TargetPath) == item.Entry.Target)
          item.ClaimEntry = outputs[k].ClaimEntry;
      items.push_back(std::move(item));
    }
  }
  if (!items.empty()) {
    std::string failedName;
    if (int code = Resolve(places, items, failedName); code != 0) {
      for (Place& place : places.All) place.JournalWritten = false;  // kept for the next run
      return Fail(failure, Error{code, failedName, Step::Recover}, "");
    }
    RemoveJournals(places);
  }
  for (const Place& place : places.All) RemoveStale(place);
  return true;
}

std::string DescribeCommitFailure(const CommitFailure& failure) {
  const Error& cause = failure.Cause;
  std::string where = Where(failure.DosPath, cause.Path);
  std::string reason = std::strerror(cause.Errno);
  switch (cause.What) {
    case Step::Lock:
      if (cause.Errno == EWOULDBLOCK) return "another run still holds " + where;
      if (cause.Errno == EINTR) return "stopped while waiting for " + where;
      if (!failure.Problem.empty()) return "cannot lock " + where + ": " + failure.Problem;
      if (!IsUnwritable(cause.Errno)) return "cannot lock " + where + ": " + reason;
      [[fallthrough]];
    case Step::Journal:
      if (!IsUnwritable(cause.Errno)) return "cannot write the journal " + where + ": " + reason;
      [[fallthrough]];
    case Step::Sync:
      return "cannot write in " +
             Where(failure.DosPath.empty() ? "" : DosDirectoryOf(failure.DosPath),
                   HostParentOf(cause.Path)) +
             ": " + reason;
    case Step::Recover:
      if (!failure.Problem.empty()) return "the journal " + where + " " + failure.Problem;
      return "cannot finish the commit that an earlier run left in " + where + ": " + reason;
    default:
      return "cannot replace " + where + ": " +
             (failure.Problem.empty() ? reason : failure.Problem);
  }
}

bool IsCommitFileName(std::string_view name) {
  std::string folded = AsciiUpper(std::string(name));
  return folded == AsciiUpper(std::string(kLockName)) ||
         folded == AsciiUpper(std::string(kJournalName));
}

bool CreateTemporaryFile(const std::string& targetPath, mode_t mode, OutputTemporary& temporary,
                         Fd& fd, int& errorNumber) {
  temporary = OutputTemporary{};
  std::string pattern = TemporaryPattern(targetPath);
  fd = Fd(mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.IsOpen()) {
    errorNumber = errno;
    return false;
  }
  temporary.Path = pattern;
  // A second descriptor of the same open file holds the lock, so that
  // closing the written one does not release it.
  temporary.Lock = Fd(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
  if (!temporary.Lock.IsOpen() || flock(temporary.Lock.Get(), LOCK_EX | LOCK_NB) != 0 ||
      fchmod(fd.Get(), mode) != 0) {
    errorNumber = errno;
    fd.Reset();
    if (!temporary.Lock.IsOpen()) unlink(pattern.c_str());
    RemoveTemporary(temporary);
    return false;
  }
  return true;
}

bool CreateTemporaryDirectory(const std::string& targetPath, OutputTemporary& temporary,
                              int& errorNumber) {
  temporary = OutputTemporary{};
  std::string pattern = TemporaryPattern(targetPath);
  if (!mkdtemp(pattern.data())) {
    errorNumber = errno;
    return false;
  }
  temporary.Path = pattern;
  temporary.IsDirectory = true;
  temporary.Lock = OpenPath(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!temporary.Lock.IsOpen() || flock(temporary.Lock.Get(), LOCK_EX | LOCK_NB) != 0 ||
      fchmod(temporary.Lock.Get(), NewDirectoryMode()) != 0) {
    errorNumber = errno;
    if (!temporary.Lock.IsOpen()) rmdir(pattern.c_str());
    RemoveTemporary(temporary);
    return false;
  }
  return true;
}

void RemoveTemporary(OutputTemporary& temporary) {
  if (!temporary.Path.empty() && temporary.Lock.IsOpen()) {
    // Only what the name still holds of this run: its descriptor says.
    Fd parent = OpenPath(HostParentOf(temporary.Path).c_str(), O_RDONLY | O_DIRECTORY);
    std::string name = HostBaseOf(temporary.Path);
    struct stat held {}, named {};
    if (parent.IsOpen() && fstat(temporary.Lock.Get(), &held) == 0 &&
        fstatat(parent.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameIdentity(held, named)) {
      if (temporary.IsDirectory) RemoveContents(temporary.Lock);
      unlinkat(parent.Get(), name.c_str(), temporary.IsDirectory ? AT_REMOVEDIR : 0);
    }
  }
  ReleaseTemporary(temporary);
}

void ReleaseTemporary(OutputTemporary& temporary) {
  temporary = OutputTemporary{};
}
