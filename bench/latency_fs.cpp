// A passthrough file system (FUSE) that waits a fixed time in every
// operation, like a network share: the benchmark's stand-in for the shares
// sysops keep their CD collections on. Built on request only (the target
// tfile_latency_fs), never by the tests.
//
//   tfile_latency_fs [--latency-us N] [--attributes-with-listing] SOURCE MOUNTPOINT [FUSE options]
//     --latency-us N              the wait of every operation (default 500)
//     --attributes-with-listing   a directory listing carries each entry's
//                                 attributes, which the kernel then keeps
//                                 (as NFS and SMB do): a stat after it asks
//                                 nothing; without it every look-up and stat
//                                 is an operation
//
// The file /.operations (not listed) reads as the number of operations so
// far. Unmount with fusermount3 -u MOUNTPOINT.

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fd.h"

namespace {

// Set once by main() before fuse_main() starts, then only read by the operations, so they need no
// lock although FUSE may run several at once.
struct Options {
  long LatencyUs = 500;
  bool AttributesWithListing = false;
  // The opened source directory. Every path operation resolves against this descriptor rather than
  // against a path name.
  Fd Root;
};

Options options;
// Atomic because operations run in several threads. Static storage starts this total and the
// counts by kind at zero.
std::atomic<unsigned long long> operations{0};
// By kind, for /.operations.
enum Kind { kLookup, kRead, kWrite, kOpen, kList, kOther, kKinds };
// In the order of Kind, which indexes it. A kind added to the enum needs its name here too: a
// missing one would be a null pointer from which CounterText() makes a string.
const char* const kKindNames[kKinds] = {"stat", "read", "write", "open", "list", "other"};
std::atomic<unsigned long long> byKind[kKinds];
constexpr char kCounter[] = "/.operations";

// Every operation waits, as a request over the network would.
void Wait(Kind kind = kOther) {
  // The two counters are raised one after the other, so a reader in between can see a total one
  // higher than the sum of the kinds.
  ++operations;
  ++byKind[kind];
  // Split because tv_nsec must stay below one second: 1500000 us gives 1 s and 500000 * 1000 =
  // 500000000 ns. On a signal nanosleep() writes the rest back into wait, so the loop sleeps only
  // what is left.
  timespec wait{options.LatencyUs / 1000000, (options.LatencyUs % 1000000) * 1000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The path below the source, for the *at() calls.
const char* Relative(const char* path) { return path[1] ? path + 1 : "."; }

// FUSE wants a negated errno for a failure. Byte counts and zero pass through, so this must
// directly follow the system call, before anything else can change errno.
int Result(int value) { return value < 0 ? -errno : value; }

// The total first, then by kind.
std::string CounterText() {
  std::string text = std::to_string(operations.load()) + "\n";
  for (int kind = 0; kind < kKinds; ++kind)
    text += std::string(kKindNames[kind]) + " " + std::to_string(byKind[kind].load()) + "\n";
  return text;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
  // Passes on the inode numbers of the source instead of ones FUSE makes up.
  config->use_ino = 1;
  // In seconds. With 0 the kernel keeps no names or attributes, so each stat comes back here and
  // pays the wait.
  double keep = options.AttributesWithListing ? 3600 : 0;
  config->attr_timeout = keep;
  config->entry_timeout = keep;
  config->negative_timeout = keep;
  if (options.AttributesWithListing) {
    connection->want |= FUSE_CAP_READDIRPLUS;
    // With the automatic mode off the kernel does not choose by itself when a listing carries
    // attributes.
    connection->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
  } else {
    connection->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
  }
  return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* file) {
  // Answered without Wait(), so that looking at the counter file does not change what it counts.
  if (std::strcmp(path, kCounter) == 0) {
    std::memset(info, 0, sizeof *info);
    info->st_mode = S_IFREG | 0444;
    info->st_nlink = 1;
    // A nominal size, as the text grows with the counts. Open() sets direct_io, so reads end where
    // Read() returns 0, not at this size.
    info->st_size = 4096;
    return 0;
  }
  Wait(kLookup);
  if (file) return Result(fstat(static_cast<int>(file->fh), info));
  return Result(fstatat(options.Root.Get(), Relative(path), info, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  Wait();
  // readlinkat() writes no terminator, hence the byte held back. A longer target is cut, and
  // success is 0 here, not the length.
  ssize_t got = readlinkat(options.Root.Get(), Relative(path), buffer, size - 1);
  if (got < 0) return -errno;
  buffer[got] = '\0';
  return 0;
}

int MakeDirectory(const char* path, mode_t mode) {
  Wait();
  return Result(mkdirat(options.Root.Get(), Relative(path), mode));
}

int Unlink(const char* path) {
  Wait();
  return Result(unlinkat(options.Root.Get(), Relative(path), 0));
}

int RemoveDirectory(const char* path) {
  Wait();
  return Result(unlinkat(options.Root.Get(), Relative(path), AT_REMOVEDIR));
}

int Symlink(const char* target, const char* path) {
  Wait();
  return Result(symlinkat(target, options.Root.Get(), Relative(path)));
}

int Rename(const char* from, const char* to, unsigned int flags) {
  Wait();
  // The flags, such as RENAME_NOREPLACE, need renameat2(); plain renameat() has no place for them.
  return Result(renameat2(options.Root.Get(), Relative(from), options.Root.Get(), Relative(to),
                          flags));
}

int Link(const char* from, const char* to) {
  Wait();
  return Result(linkat(options.Root.Get(), Relative(from), options.Root.Get(), Relative(to), 0));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* file) {
  Wait();
  if (file) return Result(fchmod(static_cast<int>(file->fh), mode));
  return Result(fchmodat(options.Root.Get(), Relative(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* file) {
  Wait();
  if (file) return Result(fchown(static_cast<int>(file->fh), uid, gid));
  return Result(fchownat(options.Root.Get(), Relative(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
  Wait();
  if (file) return Result(ftruncate(static_cast<int>(file->fh), size));
  // Without a handle there is no truncating call relative to a directory, so the file is opened
  // just for this.
  Fd opened = OpenAt(options.Root, Relative(path), O_WRONLY);
  if (!opened.IsOpen()) return -errno;
  return Result(ftruncate(opened.Get(), size));
}

int Open(const char* path, fuse_file_info* file) {
  if (std::strcmp(path, kCounter) == 0) {
    // Marks the counter file. No real descriptor is negative, so Release() can tell it apart.
    file->fh = static_cast<uint64_t>(-1);
    file->direct_io = 1;
    return 0;
  }
  Wait(kOpen);
  Fd opened = OpenAt(options.Root, Relative(path), file->flags & ~O_NOFOLLOW);
  if (!opened.IsOpen()) return -errno;
  // Gives up ownership: the descriptor has to outlive this call and stays open until Release()
  // below takes it back.
  file->fh = static_cast<uint64_t>(opened.Release());
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
  Wait();
  Fd opened = OpenAt(options.Root, Relative(path), file->flags | O_CREAT, mode);
  if (!opened.IsOpen()) return -errno;
  file->fh = static_cast<uint64_t>(opened.Release());
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  if (std::strcmp(path, kCounter) == 0) {
    std::string text = CounterText();
    // The text is built anew for each read. With 60 bytes of text, offset 50 yields the last 10
    // and offset 60 yields 0, the end of the file.
    if (static_cast<size_t>(offset) >= text.size()) return 0;
    size_t part = std::min(size, text.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, text.data() + offset, part);
    return static_cast<int>(part);
  }
  Wait(kRead);
  return Result(static_cast<int>(pread(static_cast<int>(file->fh), buffer, size, offset)));
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  Wait(kWrite);
  return Result(static_cast<int>(pwrite(static_cast<int>(file->fh), buffer, size, offset)));
}

int StatFs(const char*, struct statvfs* info) {
  // The path plays no part: the answer is that of the file system holding the source directory.
  Wait();
  return Result(fstatvfs(options.Root.Get(), info));
}

int Release(const char*, fuse_file_info* file) {
  // Before Wait(), so that closing the counter file is not counted either.
  if (file->fh == static_cast<uint64_t>(-1)) return 0;
  Wait();
  // Takes the descriptor back into an owner, which closes it at the end of the scope.
  Fd owned(static_cast<int>(file->fh));
  return 0;
}

int Sync(const char*, int dataOnly, fuse_file_info* file) {
  Wait();
  int fd = static_cast<int>(file->fh);
  return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

int OpenDirectory(const char* path, fuse_file_info* file) {
  Wait();
  Fd opened = OpenAt(options.Root, Relative(path), O_RDONLY | O_DIRECTORY);
  if (!opened.IsOpen()) return -errno;
  DIR* directory = fdopendir(opened.Get());
  if (!directory) return -errno;
  // Only after fdopendir() succeeded: from then on the stream owns the descriptor, and closedir()
  // closes both. On failure it stays with the Fd.
  opened.Release();
  file->fh = reinterpret_cast<uint64_t>(directory);
  return 0;
}

int ReadDirectory(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset,
                  fuse_file_info* file, fuse_readdir_flags flags) {
  // One wait for each call, however many entries it returns. A large directory takes several
  // calls, and the attributes read below cost no further wait.
  Wait(kList);
  DIR* directory = reinterpret_cast<DIR*>(file->fh);
  // With offsets, so that FUSE passes the attributes on with each entry.
  seekdir(directory, offset);
  bool plus = options.AttributesWithListing && (flags & FUSE_READDIR_PLUS);
  while (dirent* entry = readdir(directory)) {
    struct stat info {};
    if (plus) {
      // An entry removed since readdir() saw it is left out rather than failing the listing.
      if (fstatat(dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    } else {
      info.st_ino = entry->d_ino;
      // Only the type bits are known here: DT_DIR, 4, becomes 0040000.
      info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    }
    // Nonzero means the buffer is full and this entry was not taken. The next call resumes at the
    // offset of the last accepted entry and so meets this one again.
    if (fill(buffer, entry->d_name, &info, telldir(directory),
             plus ? FUSE_FILL_DIR_PLUS : fuse_fill_dir_flags{}))
      break;
  }
  return 0;
}

int ReleaseDirectory(const char*, fuse_file_info* file) {
  Wait();
  closedir(reinterpret_cast<DIR*>(file->fh));
  return 0;
}

int Access(const char* path, int mask) {
  Wait();
  return Result(faccessat(options.Root.Get(), Relative(path), mask, 0));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* file) {
  Wait();
  if (file) return Result(futimens(static_cast<int>(file->fh), times));
  // On a symbolic link this sets the times of the link itself, not of its target.
  return Result(utimensat(options.Root.Get(), Relative(path), times, AT_SYMLINK_NOFOLLOW));
}

}  // namespace

int main(int argc, char** argv) {
  // What fuse_main() will parse, with the program name first as in any argv.
  std::vector<char*> rest{argv[0]};
  const char* source = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--latency-us" && i + 1 < argc) {
      options.LatencyUs = std::atol(argv[++i]);
    } else if (argument == "--attributes-with-listing") {
      options.AttributesWithListing = true;
    } else if (!source && argument[0] != '-') {
      source = argv[i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!source || rest.size() < 2) {
    std::fprintf(stderr,
                 "usage: %s [--latency-us N] [--attributes-with-listing] SOURCE MOUNTPOINT "
                 "[FUSE options]\n",
                 argv[0]);
    return 2;
  }
  // Waits as long as asked, not up to the default slack of 50 us more
  // (the threads FUSE starts inherit it).
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // Opened before fuse_main(), which changes to "/" when it goes into the background; a relative
  // source would not resolve after that.
  options.Root = OpenPath(source, O_RDONLY | O_DIRECTORY);
  if (!options.Root.IsOpen()) {
    std::perror(source);
    return 1;
  }
  // This local table hides the counter of the same name. Members not set below stay null, which
  // tells FUSE that the operation is not offered.
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.mkdir = MakeDirectory;
  operations.unlink = Unlink;
  operations.rmdir = RemoveDirectory;
  operations.symlink = Symlink;
  operations.rename = Rename;
  operations.link = Link;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.truncate = Truncate;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = StatFs;
  operations.release = Release;
  operations.fsync = Sync;
  operations.opendir = OpenDirectory;
  operations.readdir = ReadDirectory;
  operations.releasedir = ReleaseDirectory;
  operations.access = Access;
  operations.utimens = SetTimes;
  return fuse_main(static_cast<int>(rest.size()), rest.data(), &operations, nullptr);
}
