/*
 * Removes trees and lists directories through descriptors. Both removal calls take the device
 * number of the starting directory with fstat and hand it down, while RemoveEntry and
 * RemoveContentsOn call each other once per level of nesting. A failure does not stop the
 * siblings; the first errno is carried up.
 */
#include "platform/directory_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int RemoveContentsOn(const Fd& directory, dev_t device);

int RemoveEntry(const Fd& directory, const std::string& name, dev_t device) {
  struct stat info {};
  if (fstatat(directory.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(info.st_mode))
    return unlinkat(directory.Get(), name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
  // A mount point is turned down before it is opened, so nothing below it is touched.
  if (info.st_dev != device) return EXDEV;
  // O_NOFOLLOW makes the open fail if the name has become a symlink since fstatat.
  Fd inner = OpenAt(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!inner.IsOpen()) return errno;
  int error = RemoveContentsOn(inner, device);
  // Tried even after a failure inside; the ENOTEMPTY that then follows must not hide the earlier
  // error.
  if (unlinkat(directory.Get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !error)
    error = errno;
  return error;
}

int RemoveContentsOn(const Fd& directory, dev_t device) {
  // The listing is complete before the first unlink, so removals cannot disturb the reading.
  std::vector<DirectoryEntry> entries;
  int error = ReadDirectoryEntries(directory, entries);
  for (const DirectoryEntry& entry : entries) {
    int failed = RemoveEntry(directory, entry.Name, device);
    if (!error) error = failed;
  }
  return error;
}

}  // namespace

int ReadDirectoryNames(const Fd& directory,
                       const std::function<void(std::string_view name, unsigned char type)>& take) {
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    ssize_t got = getdents64(directory.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // Records vary in length; only d_reclen leads to the next.
      at += entry->d_reclen;
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") take(name, entry->d_type);
    }
  }
}

int ReadDirectoryEntries(const Fd& directory, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  // Opening "." anew gives a separate read offset, which dup() would share.
  Fd own = OpenAt(directory, ".", O_RDONLY | O_DIRECTORY);
  if (!own.IsOpen()) return errno;
  return ReadDirectoryNames(own, [&](std::string_view name, unsigned char type) {
    entries.push_back({std::string(name), type});
  });
}

int RemoveTreeAt(const Fd& directory, const std::string& name) {
  struct stat info {};
  if (fstat(directory.Get(), &info) != 0) return errno;
  return RemoveEntry(directory, name, info.st_dev);
}

int RemoveContents(const Fd& directory) {
  struct stat info {};
  if (fstat(directory.Get(), &info) != 0) return errno;
  return RemoveContentsOn(directory, info.st_dev);
}
