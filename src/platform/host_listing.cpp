/*
 * Takes names from the directory cache but an entry's kind and identity from a direct stat that
 * bypasses it.
 */
#include "platform/host_listing.h"

#include <sys/stat.h>

#include <cerrno>

Error ListHostNames(FileSystem& fs, const std::string& hostDirectory,
                    std::vector<std::string>& names) {
  names.clear();
  int code = 0;
  CachedDirectory* directory = GetDirectory(fs.Cache, hostDirectory, code);
  if (!directory) {
    // With no errno recorded, ENOENT stands in, so a null directory never yields an Error with
    // code 0.
    int error = fs.Cache.LastProblem.Errno != 0 ? fs.Cache.LastProblem.Errno : ENOENT;
    return Error{error, hostDirectory, Step::List};
  }
  names.reserve(directory->Entries.size());
  for (const DirEntry& entry : directory->Entries) names.push_back(entry.Name);
  return {};
}

HostEntryInfo StatHostPath(const std::string& hostPath) {
  HostEntryInfo info;
  struct stat status {};
  // Any stat failure, a dangling link included, leaves Exists false with device and inode 0.
  if (stat(hostPath.c_str(), &status) != 0) return info;
  info.Exists = true;
  info.IsRegular = S_ISREG(status.st_mode);
  info.IsDirectory = S_ISDIR(status.st_mode);
  info.Device = static_cast<uint64_t>(status.st_dev);
  info.Inode = static_cast<uint64_t>(status.st_ino);
  return info;
}

