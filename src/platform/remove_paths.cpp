#include "platform/remove_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/side_by_side.h"

namespace {

constexpr size_t kMostThreads = 8;

struct FileToRemove {
  std::string Path;
  off_t Size = 0;
};

void AddFile(const std::string& path, std::vector<FileToRemove>& files) {
  struct stat info {};
  off_t size = lstat(path.c_str(), &info) == 0 ? info.st_size : 0;
  files.push_back({path, size});
}

// The plain files directly in a directory; anything else goes with the
// directory itself.
void AddFilesOf(const std::string& directory, std::vector<FileToRemove>& files) {
  DIR* stream = opendir(directory.c_str());
  if (!stream) return;
  while (const dirent* entry = readdir(stream))
    if (entry->d_type == DT_REG) AddFile(directory + "/" + entry->d_name, files);
  closedir(stream);
}

}  // namespace

void RemovePaths(const std::vector<PathToRemove>& paths) {
  std::vector<FileToRemove> files;
  for (const PathToRemove& path : paths) {
    if (path.Path.empty()) continue;
    if (path.IsDirectory) {
      AddFilesOf(path.Path, files);
    } else {
      AddFile(path.Path, files);
    }
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const FileToRemove& a, const FileToRemove& b) { return a.Size > b.Size; });
  std::atomic<size_t> next = 0;
  RunSideBySide(std::min(kMostThreads, files.size()), [&](size_t) {
    for (size_t i = next++; i < files.size(); i = next++) unlink(files[i].Path.c_str());
  });
  for (const PathToRemove& path : paths) {
    if (path.Path.empty() || !path.IsDirectory) continue;
    std::error_code ignored;
    std::filesystem::remove_all(path.Path, ignored);
  }
}
