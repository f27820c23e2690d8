#include "platform/output_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/fault_seams.h"
#include "platform/file_mode.h"
#include "platform/remove_paths.h"
#include "platform/write_all.h"

namespace {

constexpr char kLockName[] = ".tfile.lock";
constexpr char kJournalName[] = ".tfile.journal";
constexpr std::string_view kMarker = ".tfile-";
constexpr char kJournalHeading[] = "tfile journal 1\n";

// How an output is put in place; the journal keeps it per output.
enum class CommitStep : char {
  Exchange = 'X',   // old and new swapped by one renameat2
  LinkOld = 'L',    // old file linked to the backup name, new renamed over it
  MoveOld = 'M',    // old directory renamed to the backup name, new renamed in
  Create = 'N',     // no old output: the new one is renamed in
};

struct Item {
  CommitStep Step = CommitStep::Create;
  bool IsDirectory = false;
  uint64_t Device = 0;  // of the new version
  uint64_t Inode = 0;
  std::string Target;
  std::string Temp;
  std::string Backup;  // where the old version is once the output is in place
};

struct Faults {
  int FailAt = 0;      // the output (from 1) whose replacement fails
  int StopAfter = 0;   // the output after which the process is killed
  bool NoExchange = false;
};

int ParseIndex(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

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
    } else if (fault.substr(0, kStop.size()) == kStop) {
      faults.StopAfter = ParseIndex(fault.substr(kStop.size()));
    } else if (fault.substr(0, kFail.size()) == kFail) {
      faults.FailAt = ParseIndex(fault.substr(kFail.size()));
    }
  }
  return faults;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The path holds the new version of the item.
bool HoldsNew(const std::string& path, const Item& item) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_dev) == item.Device &&
         static_cast<uint64_t>(info.st_ino) == item.Inode;
}

void RemovePath(const std::string& path, bool isDirectory) {
  if (path.empty()) return;
  if (isDirectory) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  } else {
    unlink(path.c_str());
  }
}

int SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return result;
}

int Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int Exchange(const std::string& a, const std::string& b) {
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// --- The lock ------------------------------------------------------------

struct DirectoryLock {
  std::string Path;
  int Fd = -1;
};

// The lock file is removed when the lock is released, so none stays beside
// the outputs; a run that locked a file just removed sees that the name no
// longer leads to it and tries again.
int LockDirectory(const std::string& directory, DirectoryLock& lock) {
  std::string path = Join(directory, kLockName);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
      fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST || errno == ENOENT) continue;
      return errno;
    }
    while (flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      close(fd);
      return error;
    }
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      lock = DirectoryLock{path, fd};
      return 0;
    }
    close(fd);
  }
  return EAGAIN;
}

struct Locks {
  std::vector<DirectoryLock> Held;
  Locks() = default;
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;
  ~Locks() {
    for (auto it = Held.rbegin(); it != Held.rend(); ++it) {
      unlink(it->Path.c_str());
      close(it->Fd);
    }
  }
};

// In the order of the names, so that two runs cannot wait for each other.
bool LockAll(const std::set<std::string>& directories, Locks& locks, CommitError& error) {
  for (const std::string& directory : directories) {
    DirectoryLock lock;
    if (int code = LockDirectory(directory, lock); code != 0) {
      error = CommitError{-1, Join(directory, kLockName), "lock", code, true};
      return false;
    }
    locks.Held.push_back(lock);
  }
  return true;
}

// --- The journal -----------------------------------------------------------

void AppendField(std::string& out, const std::string& text) {
  out += ' ';
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

std::string EncodeJournal(const std::vector<Item>& items) {
  std::string out = kJournalHeading;
  for (const Item& item : items) {
    out += static_cast<char>(item.Step);
    out += item.IsDirectory ? " d " : " f ";
    out += std::to_string(item.Device) + " " + std::to_string(item.Inode);
    AppendField(out, item.Target);
    AppendField(out, item.Temp);
    AppendField(out, item.Backup);
    out += '\n';
  }
  return out;
}

bool ReadNumber(std::string_view& in, uint64_t& value) {
  size_t length = 0;
  value = 0;
  while (length < in.size() && in[length] >= '0' && in[length] <= '9')
    value = value * 10 + static_cast<uint64_t>(in[length++] - '0');
  in.remove_prefix(length);
  return length > 0;
}

bool ReadChar(std::string_view& in, char expected) {
  if (in.empty() || in[0] != expected) return false;
  in.remove_prefix(1);
  return true;
}

bool ReadField(std::string_view& in, std::string& text) {
  uint64_t length = 0;
  if (!ReadChar(in, ' ') || !ReadNumber(in, length) || !ReadChar(in, ':') || length > in.size())
    return false;
  text.assign(in.substr(0, length));
  in.remove_prefix(length);
  return true;
}

bool DecodeJournal(std::string_view in, std::vector<Item>& items) {
  if (in.substr(0, sizeof kJournalHeading - 1) != kJournalHeading) return false;
  in.remove_prefix(sizeof kJournalHeading - 1);
  while (!in.empty()) {
    Item item;
    char step = in[0];
    if (step != 'X' && step != 'L' && step != 'M' && step != 'N') return false;
    item.Step = static_cast<CommitStep>(step);
    in.remove_prefix(1);
    if (!ReadChar(in, ' ') || in.empty()) return false;
    item.IsDirectory = in[0] == 'd';
    in.remove_prefix(1);
    if (!ReadChar(in, ' ') || !ReadNumber(in, item.Device) || !ReadChar(in, ' ') ||
        !ReadNumber(in, item.Inode) || !ReadField(in, item.Target) || !ReadField(in, item.Temp) ||
        !ReadField(in, item.Backup) || !ReadChar(in, '\n'))
      return false;
    items.push_back(item);
  }
  return !items.empty();
}

std::string TemporaryPattern(const std::string& targetPath) {
  return Join(ParentOf(targetPath), "." + BaseOf(targetPath) + std::string(kMarker) +
                                        std::to_string(getpid()) + "-XXXXXX");
}

// Written whole under another name, synced, then renamed in: a journal is
// either there and complete or not there at all.
int WriteJournal(const std::string& directory, const std::vector<Item>& items) {
  std::string journal = Join(directory, kJournalName);
  std::string pattern = TemporaryPattern(journal);
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  std::string journalBytes = EncodeJournal(items);
  int error = WriteAll(fd, journalBytes.data(), journalBytes.size());
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = Rename(pattern, journal);
  if (error == 0) error = SyncDirectory(directory);
  if (error != 0) unlink(pattern.c_str());
  return error;
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      close(fd);
      return error;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return 0;
}

// --- The steps ------------------------------------------------------------

std::set<std::string> DirectoriesOf(const std::vector<Item>& items) {
  std::set<std::string> directories;
  for (const Item& item : items) directories.insert(ParentOf(item.Target));
  return directories;
}

void SyncAll(const std::set<std::string>& directories) {
  // After the outputs are in place a failed sync cannot be turned back
  // safely; the renames themselves have been done.
  for (const std::string& directory : directories) SyncDirectory(directory);
}

int PutInPlace(const Item& item, bool noExchange) {
  switch (item.Step) {
    case CommitStep::Exchange:
      return noExchange ? EINVAL : Exchange(item.Temp, item.Target);
    case CommitStep::LinkOld: {
      if (link(item.Target.c_str(), item.Backup.c_str()) != 0) return errno;
      int error = Rename(item.Temp, item.Target);
      if (error != 0) unlink(item.Backup.c_str());
      return error;
    }
    case CommitStep::MoveOld: {
      if (int error = Rename(item.Target, item.Backup); error != 0) return error;
      int error = Rename(item.Temp, item.Target);
      if (error != 0) Rename(item.Backup, item.Target);
      return error;
    }
    case CommitStep::Create:
      return Rename(item.Temp, item.Target);
  }
  return EINVAL;
}

// Puts the old version back under the target's name and the new one under
// the temporary's. The item is in place.
int TurnBack(const Item& item) {
  switch (item.Step) {
    case CommitStep::Exchange:
      return Exchange(item.Temp, item.Target);
    case CommitStep::LinkOld:
      // A second name for the new version first, so the target never goes
      // missing; without it the new version is simply dropped.
      if (link(item.Target.c_str(), item.Temp.c_str()) != 0) {
      }
      return Rename(item.Backup, item.Target);
    case CommitStep::MoveOld:
      if (int error = Rename(item.Target, item.Temp); error != 0) return error;
      return Rename(item.Backup, item.Target);
    case CommitStep::Create:
      return Rename(item.Target, item.Temp);
  }
  return EINVAL;
}

// Where the exchange is missing, this and every later exchange is done by
// the fallback instead, and the journal says so before any of them starts.
int SwitchToFallback(std::vector<Item>& items, size_t from, const std::string& journalDirectory) {
  for (size_t i = from; i < items.size(); ++i) {
    if (items[i].Step != CommitStep::Exchange) continue;
    items[i].Step = items[i].IsDirectory ? CommitStep::MoveOld : CommitStep::LinkOld;
    items[i].Backup = items[i].Temp + "~";
  }
  return WriteJournal(journalDirectory, items);
}

void RemoveOldVersions(const std::vector<Item>& items) {
  std::vector<PathToRemove> old;
  for (const Item& item : items)
    if (item.Step != CommitStep::Create) old.push_back({item.Backup, item.IsDirectory});
  RemovePaths(old);
}

void RemoveJournal(const std::string& directory) {
  unlink(Join(directory, kJournalName).c_str());
  SyncDirectory(directory);
}

// A journal left by a run that was killed while committing: finish the
// commit when every new version is still there, else undo it.
bool Resolve(std::vector<Item>& items, const std::string& journalDirectory, std::string& failedPath,
             int& errorNumber) {
  bool finished = true;
  for (Item& item : items) {
    if (HoldsNew(item.Target, item)) continue;
    int error = HoldsNew(item.Temp, item) ? 0 : ENOENT;
    if (error == 0) {
      switch (item.Step) {
        case CommitStep::Exchange:
          error = Exists(item.Target) ? Exchange(item.Temp, item.Target)
                                      : Rename(item.Temp, item.Target);
          break;
        case CommitStep::LinkOld:
          if (!Exists(item.Backup) && link(item.Target.c_str(), item.Backup.c_str()) != 0 &&
              errno != ENOENT)
            error = errno;
          if (error == 0) error = Rename(item.Temp, item.Target);
          break;
        case CommitStep::MoveOld:
          if (!Exists(item.Backup) && Exists(item.Target)) error = Rename(item.Target, item.Backup);
          if (error == 0) error = Rename(item.Temp, item.Target);
          break;
        case CommitStep::Create:
          error = Rename(item.Temp, item.Target);
          break;
      }
    }
    if (error != 0) {
      finished = false;
      break;
    }
  }
  std::set<std::string> directories = DirectoriesOf(items);
  if (finished) {
    SyncAll(directories);
    RemoveOldVersions(items);
    SyncAll(directories);
    RemoveJournal(journalDirectory);
    return true;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    Item& item = *it;
    int error = 0;
    if (HoldsNew(item.Target, item)) {
      error = TurnBack(item);
    } else if (item.Step == CommitStep::MoveOld && !Exists(item.Target) && Exists(item.Backup)) {
      error = Rename(item.Backup, item.Target);
    } else if (item.Step == CommitStep::LinkOld && Exists(item.Target)) {
      unlink(item.Backup.c_str());
    }
    if (error != 0) {
      failedPath = item.Target;
      errorNumber = error;
      return false;
    }
  }
  SyncAll(directories);
  for (const Item& item : items) RemovePath(item.Temp, item.IsDirectory);
  RemoveJournal(journalDirectory);
  return true;
}

bool IsAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporaries of dead runs: their process is gone and nothing
// holds their lock. Called under the directory's lock, after its journal
// was resolved.
void RemoveStale(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    pid_t pid = 0;
    if (!IsTemporaryName(name, pid) || pid == getpid() || IsAlive(pid)) continue;
    std::string path = Join(directory, name);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
      close(fd);
      if (held) continue;
    }
    stale.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : stale) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) RemovePath(path, S_ISDIR(info.st_mode));
  }
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool IsTemporaryName(const std::string& name, pid_t& pid) {
  std::string_view text = name;
  if (!text.empty() && text.back() == '~') text.remove_suffix(1);
  if (text.size() < 2 || text[0] != '.') return false;
  size_t marker = text.rfind(kMarker);
  if (marker == std::string_view::npos || marker < 2) return false;
  std::string_view rest = text.substr(marker + kMarker.size());
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || dash > 9) return false;
  std::string_view random = rest.substr(dash + 1);
  if (random.size() != 6) return false;
  for (char c : random)
    if (!IsAlnum(c)) return false;
  pid = static_cast<pid_t>(ParseIndex(rest.substr(0, dash)));
  return pid > 0;
}

bool CommitOutputs(const std::vector<CommitOutput>& outputs, CommitError& error) {
  error = CommitError{};
  if (outputs.empty()) return true;
  Faults faults = ReadFaults();
  std::vector<Item> items;
  for (const CommitOutput& output : outputs) {
    Item item;
    item.IsDirectory = output.IsDirectory;
    item.Target = output.TargetPath;
    item.Temp = output.TempPath;
    items.push_back(item);
  }
  Locks locks;
  if (!LockAll(DirectoriesOf(items), locks, error)) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    struct stat info {};
    if (lstat(item.Temp.c_str(), &info) != 0) {
      error = CommitError{static_cast<int>(i), item.Temp, "replace", errno, true};
      return false;
    }
    item.Device = static_cast<uint64_t>(info.st_dev);
    item.Inode = static_cast<uint64_t>(info.st_ino);
    if (lstat(item.Target.c_str(), &info) == 0) {
      item.Step = CommitStep::Exchange;
      item.Backup = item.Temp;  // the exchange leaves the old version there
    } else if (errno != ENOENT) {
      error = CommitError{static_cast<int>(i), item.Target, "replace", errno, true};
      return false;
    }
  }
  std::string journalDirectory = ParentOf(items[0].Target);
  if (int code = WriteJournal(journalDirectory, items); code != 0) {
    error = CommitError{-1, Join(journalDirectory, kJournalName), "journal", code, true};
    return false;
  }
  size_t placed = 0;
  int failure = 0;
  for (; placed < items.size(); ++placed) {
    Item& item = items[placed];
    failure = faults.FailAt == static_cast<int>(placed + 1) ? EPERM
                                                             : PutInPlace(item, faults.NoExchange);
    if ((failure == EINVAL || failure == ENOSYS) && item.Step == CommitStep::Exchange) {
      failure = SwitchToFallback(items, placed, journalDirectory);
      if (failure == 0) failure = PutInPlace(item, false);
    }
    if (failure != 0) break;
    if (faults.StopAfter == static_cast<int>(placed + 1)) raise(SIGKILL);
  }
  std::set<std::string> directories = DirectoriesOf(items);
  if (failure != 0) {
    error = CommitError{static_cast<int>(placed), items[placed].Target, "replace", failure, true};
    while (placed > 0) {
      const Item& item = items[--placed];
      if (TurnBack(item) != 0) {
        // The journal stays: the next run finishes or undoes the commit,
        // and needs every name it holds.
        error.OldKept = false;
        return false;
      }
    }
    SyncAll(directories);
    RemoveJournal(journalDirectory);
    return false;
  }
  SyncAll(directories);
  RemoveOldVersions(items);
  SyncAll(directories);
  RemoveJournal(journalDirectory);
  return true;
}

bool RecoverOutputs(const std::vector<std::string>& targetPaths, CommitError& error) {
  error = CommitError{};
  std::set<std::string> directories;
  for (const std::string& target : targetPaths) directories.insert(ParentOf(target));
  Locks locks;
  if (!LockAll(directories, locks, error)) return false;
  for (const std::string& directory : directories) {
    std::string journal = Join(directory, kJournalName);
    std::string bytes;
    int code = ReadWholeFile(journal, bytes);
    if (code == ENOENT) continue;
    std::vector<Item> items;
    if (code == 0 && !DecodeJournal(bytes, items)) code = EINVAL;
    std::string failedPath = journal;
    if (code == 0 && !Resolve(items, directory, failedPath, code)) code = code ? code : EIO;
    if (code != 0) {
      error = CommitError{-1, failedPath, "recover", code, false};
      return false;
    }
  }
  for (const std::string& directory : directories) RemoveStale(directory);
  return true;
}

bool CreateTemporaryFile(const std::string& targetPath, mode_t mode, OutputTemporary& temporary,
                         int& fd, int& errorNumber) {
  temporary = OutputTemporary{};
  std::string pattern = TemporaryPattern(targetPath);
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return false;
  }
  temporary.Path = pattern;
  // A second descriptor of the same open file holds the lock, so that
  // closing the written one does not release it.
  temporary.LockFd = dup(fd);
  if (temporary.LockFd < 0 || flock(temporary.LockFd, LOCK_EX | LOCK_NB) != 0 ||
      fchmod(fd, mode) != 0) {
    errorNumber = errno;
    close(fd);
    fd = -1;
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
  temporary.LockFd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temporary.LockFd < 0 || flock(temporary.LockFd, LOCK_EX | LOCK_NB) != 0 ||
      chmod(pattern.c_str(), NewDirectoryMode()) != 0) {
    errorNumber = errno;
    RemoveTemporary(temporary);
    return false;
  }
  return true;
}

void RemoveTemporary(OutputTemporary& temporary) {
  if (!temporary.Path.empty()) RemovePath(temporary.Path, temporary.IsDirectory);
  ReleaseTemporary(temporary);
}

void ReleaseTemporary(OutputTemporary& temporary) {
  if (temporary.LockFd >= 0) close(temporary.LockFd);
  temporary = OutputTemporary{};
}
