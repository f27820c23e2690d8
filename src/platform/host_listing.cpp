#include "platform/host_listing.h"

#include <sys/stat.h>

#include <cerrno>

int ListHostNames(FileSystem& fs, const std::string& hostDirectory,
                  std::vector<std::string>& names, int& errorNumber) {
  names.clear();
  errorNumber = 0;
  int code = 0;
  CachedDirectory* directory = GetDirectory(fs.cache, hostDirectory, code);
  if (!directory) {
    errorNumber = fs.cache.lastProblem.errorNumber != 0 ? fs.cache.lastProblem.errorNumber : ENOENT;
    return code;
  }
  names.reserve(directory->entries.size());
  for (const DirEntry& entry : directory->entries) names.push_back(entry.name);
  return kDosOk;
}

HostEntryInfo StatHostPath(const std::string& hostPath) {
  HostEntryInfo info;
  struct stat status {};
  if (stat(hostPath.c_str(), &status) != 0) return info;
  info.exists = true;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.device = static_cast<uint64_t>(status.st_dev);
  info.inode = static_cast<uint64_t>(status.st_ino);
  return info;
}

