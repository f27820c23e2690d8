/*
 * Gathers the named files and the plain files directly inside the named directories, unlinks them
 * biggest first, then removes the directories with whatever is left in them. Failures are passed
 * over, so one stubborn path does not hold up the rest.
 */
#include "platform/remove_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>


namespace {

struct FileToRemove {
  std::string Path;
  off_t Size = 0;
};

void AddFile(const std::string& path, std::vector<FileToRemove>& files) {
  struct stat info {};
  // lstat measures a symlink itself, not its target. A file that cannot be measured sorts as size
  // 0 but is still unlinked.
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
  for (const FileToRemove& file : files) unlink(file.Path.c_str());
  for (const PathToRemove& path : paths) {
    if (path.Path.empty() || !path.IsDirectory) continue;
    // The error_code overload reports failure here instead of throwing, and the loop goes on.
    std::error_code ignored;
    std::filesystem::remove_all(path.Path, ignored);
  }
}
