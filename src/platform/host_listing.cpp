#include "platform/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"

namespace {

// The DOS text before the last component, without its separator; "" when
// the name is one component (or a bare root).
std::string_view DosParent(std::string_view dosName, std::string_view& last) {
  while (!dosName.empty() && (dosName.back() == '\\' || dosName.back() == '/'))
    dosName.remove_suffix(1);
  size_t separator = dosName.find_last_of("\\/:");
  if (separator == std::string_view::npos) {
    last = dosName;
    return {};
  }
  last = dosName.substr(separator + 1);
  // A drive or root keeps its separator: "C:" and "\" are places.
  bool keep = dosName[separator] == ':' || separator == 0 ||
              (separator == 2 && dosName[1] == ':');
  return dosName.substr(0, keep ? separator + 1 : separator);
}

}  // namespace

std::string HostPathOf(FileSystem& fs, std::string_view dosName) {
  CachedDirectory* parent = nullptr;
  std::string last;
  if (ResolveParent(fs, dosName, parent, last) == kDosOk) {
    if (last.empty() || last == "." || last == "..") {
      return last.empty() ? parent->hostPath : JoinHostPath(parent->hostPath, last);
    }
    const DirEntry* entry = LookupEntry(*parent, last);
    return JoinHostPath(parent->hostPath, entry ? entry->name : last);
  }
  // Somewhere on the way a directory is missing: the part that exists as
  // the host spells it, the rest as written.
  HostName host = SplitDosName(dosName);
  if (!host.driveMapped) return "";
  std::string_view component;
  std::string_view before = DosParent(dosName, component);
  if (component.empty()) return host.start;
  std::string start = before.empty() ? host.start : HostPathOf(fs, before);
  if (start.empty()) return "";
  return JoinHostPath(start, std::string(component));
}

int ListHostNames(FileSystem& fs, const std::string& hostDirectory,
                  std::vector<std::string>& names, int& errorNumber) {
  names.clear();
  errorNumber = 0;
  int code = 0;
  CachedDirectory* directory = GetDirectory(fs.cache, hostDirectory, code);
  if (!directory) {
    // The cache keeps only the DOS code; ask again for the reason.
    DIR* stream = opendir(hostDirectory.c_str());
    errorNumber = stream ? EIO : errno;
    if (stream) closedir(stream);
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

std::string HostReadProblem(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  std::string problem;
  if (fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    problem = "it is a directory";
  } else if (!S_ISREG(status.st_mode)) {
    problem = "it is no regular file";
  }
  close(fd);
  return problem;
}
