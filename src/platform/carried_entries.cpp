#include "platform/carried_entries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/directory_tree.h"
#include "platform/same_file.h"
#include "platform/write_all.h"

namespace {

using Kind = CarryFailure::Kind;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string Joined(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "/" + name;
}

EntryClaim ClaimOf(const EntryClaimOf* claim, const std::string& name, const struct stat& info) {
  return claim ? (*claim)(name, S_ISREG(info.st_mode)) : EntryClaim::Carried;
}

// One walk over the old version: the device it may not leave, where it
// reports to.
struct Walk {
  dev_t Device = 0;
  std::string Root;  // host path of the old version
  CarryFailure* Failure = nullptr;

  bool Fail(Kind kind, const std::string& name, int code = 0, Step step = Step::Read) {
    if (Failure) *Failure = CarryFailure{kind, Error{code, Joined(Root, name), step}, name};
    return false;
  }
};

// The file system cannot give the name a second link (or may not, for this
// user): a copy does instead.
bool CopyInstead(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == EXDEV ||
         error == ENOSYS;
}

// Root keeps the owner; anyone else keeps the group where they are in it.
// Failing that the made entry stays the run user's.
void KeepOwner(int directory, const char* name, const struct stat& original, int flags) {
  uid_t user = geteuid() == 0 ? original.st_uid : static_cast<uid_t>(-1);
  (void)fchownat(directory, name, user, original.st_gid, flags);
}

// A set-id bit stays only with the owner it was given by.
mode_t KeptMode(const struct stat& original, const struct stat& made) {
  mode_t mode = original.st_mode & 07777;
  if (made.st_uid != original.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (made.st_gid != original.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

int CopyFile(const Fd& from, const char* name, const struct stat& info, const Fd& into) {
  Fd source = OpenAt(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat opened {};
  if (!source.IsOpen() || fstat(source.Get(), &opened) != 0) return errno;
  if (!SameIdentity(info, opened)) return EAGAIN;  // replaced under us
  Fd copy = OpenAt(into, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (!copy.IsOpen()) return errno;
  int error = CopyAll(source.Get(), copy.Get());
  struct stat made {};
  if (!error) KeepOwner(copy.Get(), "", opened, AT_EMPTY_PATH);
  if (!error && fstat(copy.Get(), &made) != 0) error = errno;
  if (!error && fchmod(copy.Get(), KeptMode(opened, made)) != 0) error = errno;
  const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
  if (!error && futimens(copy.Get(), times) != 0) error = errno;
  if (int closed = copy.Close(); !error) error = closed;
  if (error) unlinkat(into.Get(), name, 0);
  return error;
}

// A symlink (its text as it is, never followed), a FIFO, a socket or a
// device made anew.
int CopySpecial(const Fd& from, const char* name, const struct stat& info, const Fd& into) {
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length = readlinkat(from.Get(), name, target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= target.size()) return EAGAIN;  // changed under us
    target.resize(static_cast<size_t>(length));
    if (symlinkat(target.c_str(), into.Get(), name) != 0) return errno;
  } else {
    if (mknodat(into.Get(), name, (info.st_mode & S_IFMT) | 0600, info.st_rdev) != 0)
      return errno;
    KeepOwner(into.Get(), name, info, AT_SYMLINK_NOFOLLOW);
    struct stat made {};
    if (fstatat(into.Get(), name, &made, AT_SYMLINK_NOFOLLOW) != 0 ||
        fchmodat(into.Get(), name, KeptMode(info, made), 0) != 0) {
      int error = errno;
      unlinkat(into.Get(), name, 0);
      return error;
    }
  }
  if (S_ISLNK(info.st_mode)) KeepOwner(into.Get(), name, info, AT_SYMLINK_NOFOLLOW);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (utimensat(into.Get(), name, times, AT_SYMLINK_NOFOLLOW) != 0) {
    int error = errno;
    unlinkat(into.Get(), name, 0);
    return error;
  }
  return 0;
}

// Anything but a directory: a second link to the same file where the
// file system allows it (the link itself for a symlink), else a copy.
int CarryOther(const Fd& from, const char* name, const struct stat& info, const Fd& into) {
  if (linkat(from.Get(), name, into.Get(), name, 0) == 0) return 0;
  int error = errno;
  if (!CopyInstead(error)) return error;
  return S_ISREG(info.st_mode) ? CopyFile(from, name, info, into)
                               : CopySpecial(from, name, info, into);
}

bool CarryAll(Walk& walk, const Fd& from, const Fd& into, const std::string& prefix,
              const EntryClaimOf* claim);

// A directory made anew, its entries carried, then its mode, owner and
// times those of the original (its time last: the entries change it).
bool CarryDirectory(Walk& walk, const Fd& from, const std::string& name, const struct stat& info,
                    const Fd& into, const std::string& path) {
  Fd inner = OpenAt(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  struct stat opened {};
  if (!inner.IsOpen() || fstat(inner.Get(), &opened) != 0)
    return walk.Fail(Kind::Failed, path, errno);
  if (!SameIdentity(info, opened)) return walk.Fail(Kind::Failed, path, EAGAIN);
  Fd made;
  if (into.IsOpen()) {
    if (mkdirat(into.Get(), name.c_str(), 0700) != 0)
      return walk.Fail(Kind::Failed, path, errno, Step::Create);
    made = OpenAt(into, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!made.IsOpen()) return walk.Fail(Kind::Failed, path, errno, Step::Create);
  }
  if (!CarryAll(walk, inner, made, path, nullptr)) return false;
  if (!made.IsOpen()) return true;
  struct stat madeInfo {};
  KeepOwner(made.Get(), "", opened, AT_EMPTY_PATH);
  const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
  if (fstat(made.Get(), &madeInfo) != 0 || fchmod(made.Get(), KeptMode(opened, madeInfo)) != 0 ||
      futimens(made.Get(), times) != 0)
    return walk.Fail(Kind::Failed, path, errno, Step::Write);
  return true;
}

bool CarryAll(Walk& walk, const Fd& from, const Fd& into, const std::string& prefix,
              const EntryClaimOf* claim) {
  std::vector<DirectoryEntry> entries;
  if (int error = ReadDirectoryEntries(from, entries); error != 0)
    return walk.Fail(Kind::Failed, prefix, error, Step::List);
  for (const DirectoryEntry& entry : entries) {
    // The program's own file by the directory's word: no stat of each of
    // thousands of pages.
    if (claim && entry.Type == DT_REG && (*claim)(entry.Name, true) == EntryClaim::Ours) continue;
    std::string path = Joined(prefix, entry.Name);
    struct stat info {};
    if (fstatat(from.Get(), entry.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed: nothing to carry
      return walk.Fail(Kind::Failed, path, errno);
    }
    EntryClaim claimed = ClaimOf(claim, entry.Name, info);
    if (claimed == EntryClaim::Ours) continue;
    if (claimed == EntryClaim::Refused) return walk.Fail(Kind::Reserved, path);
    if (info.st_dev != walk.Device) return walk.Fail(Kind::MountPoint, path);
    if (S_ISDIR(info.st_mode)) {
      if (!CarryDirectory(walk, from, entry.Name, info, into, path)) return false;
    } else if (into.IsOpen()) {
      if (int error = CarryOther(from, entry.Name.c_str(), info, into); error != 0)
        return walk.Fail(Kind::Failed, path, error, Step::Create);
    }
  }
  return true;
}

// The entry of the new version is the old one carried: the same file, or
// its copy (same kind, and the same size and time, or the same link text).
bool SameCarry(const Fd& from, const Fd& into, const char* name, const struct stat& old,
               const struct stat& now) {
  if (SameIdentity(old, now)) return true;
  if ((old.st_mode & S_IFMT) != (now.st_mode & S_IFMT)) return false;
  if (S_ISREG(old.st_mode)) return old.st_size == now.st_size && SameTime(old.st_mtim, now.st_mtim);
  if (S_ISLNK(old.st_mode)) {
    char a[4096], b[4096];
    ssize_t lengthA = readlinkat(from.Get(), name, a, sizeof a);
    ssize_t lengthB = readlinkat(into.Get(), name, b, sizeof b);
    return lengthA >= 0 && lengthA == lengthB &&
           std::memcmp(a, b, static_cast<size_t>(lengthA)) == 0;
  }
  return old.st_rdev == now.st_rdev;
}

void SettleAll(const Fd& from, const Fd& into, const EntryClaimOf* claim, dev_t device,
               bool carryLate) {
  std::vector<DirectoryEntry> entries;
  ReadDirectoryEntries(from, entries);
  for (const DirectoryEntry& entry : entries) {
    const char* name = entry.Name.c_str();
    // The program's own file by the directory's word: no stat of each of
    // thousands of pages (a directory put there since fails the unlink).
    if (claim && entry.Type == DT_REG && (*claim)(entry.Name, true) == EntryClaim::Ours) {
      unlinkat(from.Get(), name, 0);
      continue;
    }
    struct stat old {}, now {};
    if (fstatat(from.Get(), name, &old, AT_SYMLINK_NOFOLLOW) != 0) continue;
    EntryClaim claimed = ClaimOf(claim, entry.Name, old);
    if (claimed == EntryClaim::Ours) {
      unlinkat(from.Get(), name, 0);
      continue;
    }
    if (claimed == EntryClaim::Refused || old.st_dev != device) continue;
    if (fstatat(into.Get(), name, &now, AT_SYMLINK_NOFOLLOW) != 0) {
      // Put there since the carry: carried now, so that it is not lost.
      if (errno != ENOENT || !carryLate) continue;
      Walk walk{device, "", nullptr};
      bool carried = S_ISDIR(old.st_mode) ? CarryDirectory(walk, from, entry.Name, old, into, "")
                                          : CarryOther(from, name, old, into) == 0;
      if (!carried || fstatat(into.Get(), name, &now, AT_SYMLINK_NOFOLLOW) != 0) continue;
    }
    if (S_ISDIR(old.st_mode) && S_ISDIR(now.st_mode) && now.st_dev == device) {
      Fd oldInner = OpenAt(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      Fd newInner = OpenAt(into, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (!oldInner.IsOpen() || !newInner.IsOpen()) continue;
      SettleAll(oldInner, newInner, nullptr, device, carryLate);
      unlinkat(from.Get(), name, AT_REMOVEDIR);  // stays when anything is left in it
    } else if (SameCarry(from, into, name, old, now)) {
      unlinkat(from.Get(), name, 0);
    }
  }
}

}  // namespace

bool CarryEntries(const Fd& from, const std::string& fromPath, const Fd& into,
                  const EntryClaimOf& claim, CarryFailure& failure) {
  failure = CarryFailure{};
  struct stat info {};
  Walk walk{0, fromPath, &failure};
  if (fstat(from.Get(), &info) != 0) return walk.Fail(Kind::Failed, "", errno, Step::List);
  walk.Device = info.st_dev;
  return CarryAll(walk, from, into, "", claim ? &claim : nullptr);
}

void SettleOldEntries(const Fd& from, const Fd& into, const EntryClaimOf& claim) {
  struct stat info {};
  if (fstat(from.Get(), &info) != 0) return;
  SettleAll(from, into, claim ? &claim : nullptr, info.st_dev, true);
}

void RemoveDuplicateEntries(const Fd& from, const Fd& into, const EntryClaimOf& claim) {
  struct stat info {};
  if (fstat(from.Get(), &info) != 0) return;
  SettleAll(from, into, claim ? &claim : nullptr, info.st_dev, false);
}

std::string DescribeCarryFailure(const CarryFailure& failure, bool carrying) {
  switch (failure.What) {
    case Kind::None: return "";
    case Kind::Reserved: return "it holds " + failure.Name + ", which Tivok File did not write";
    case Kind::MountPoint:
      return "it holds " + failure.Name +
             ", a mount point, which cannot be carried into the new site";
    case Kind::Failed: break;
  }
  std::string reason = std::strerror(failure.Cause.Errno);
  if (failure.Name.empty()) return "cannot read it: " + reason;
  std::string entry = failure.Name + " (" + failure.Cause.Path + ")";
  return carrying ? "cannot carry " + entry + " into the new site: " + reason
                  : "cannot read " + entry + ": " + reason;
}
