/*
 * Retraces a DOS name on the host one component at a time and words the first obstacle met.
 * TraceDosName walks the components through the directory cache in fs, then passes the completed
 * path to FileProblem, which asks the host itself. DescribeLookup turns that trace into one
 * sentence. The helpers take their reason from errno, so it must be read before another call can
 * change it.
 */
#include "platform/lookup_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_path.h"
#include "platform/fd.h"

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

std::string Reason(int errorNumber, LookFor kind) {
  if (errorNumber == ENOENT) return kind == LookFor::File ? "no such file" : "no such directory";
  if (errorNumber == ENOTDIR) return "not a directory";
  return std::strerror(errorNumber);
}

// Why the host directory `path` cannot be read, by opening it once more.
std::string DirectoryProblem(const std::string& path) {
  // An open that succeeds here does not explain the earlier failure, so only a general wording is
  // left.
  if (OpenPath(path.c_str(), O_RDONLY | O_DIRECTORY).IsOpen()) return "cannot be read";
  return Reason(errno, LookFor::Directory);
}

std::string FileProblem(const std::string& path, LookFor kind) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Reason(errno, kind);
  if (kind == LookFor::Directory) return S_ISDIR(info.st_mode) ? "" : "not a directory";
  if (S_ISDIR(info.st_mode)) return "a directory, not a file";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  // The type checks come first so that a FIFO or device is not opened; O_NONBLOCK covers a path
  // that turns into one after the stat.
  if (!OpenPath(path.c_str(), O_RDONLY | O_NONBLOCK).IsOpen()) return Reason(errno, kind);
  return "";
}

}  // namespace

std::string AbsoluteHostPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string rest = path.rfind("./", 0) == 0 ? path.substr(2) : path;
  return rest == "." ? CurrentDirectory() : JoinHostPath(CurrentDirectory(), rest);
}

LookupTrace TraceDosName(FileSystem& fs, std::string_view dosName, LookFor kind) {
  LookupTrace trace;
  trace.Drive = DescribeDrive(dosName);
  HostName host = SplitDosName(dosName);
  // HostPath stays empty here, which DescribeLookup takes as "maps to no host".
  if (!host.DriveMapped) {
    trace.Problem = "drive not mapped";
    return trace;
  }
  // The walk uses the lookups' own start; the message shows it absolute.
  std::string probe = host.Start;
  std::string shown = host.Start == "." ? CurrentDirectory() : host.Start;
  for (size_t i = 0; i < host.Components.size(); ++i) {
    const std::string& component = host.Components[i];
    bool last = i + 1 == host.Components.size();
    std::string name = component;
    // Dot components are joined unlisted, leaving the host to resolve them.
    if (component != "." && component != "..") {
      int code = 0;
      CachedDirectory* directory = GetDirectory(fs.Cache, probe, code);
      if (!directory) {
        trace.Problem = DirectoryProblem(probe);
        for (size_t j = i; j < host.Components.size(); ++j)
          shown = JoinHostPath(shown, host.Components[j]);
        trace.HostPath = shown;
        return trace;
      }
      const DirEntry* entry = LookupEntry(*directory, component);
      if (!entry) {
        // From the missing component on, the spelling is as written: if B is missing in a/B/c, the
        // path ends in B/c.
        for (size_t j = i; j < host.Components.size(); ++j)
          shown = JoinHostPath(shown, host.Components[j]);
        trace.HostPath = shown;
        // A component before the last has to be a directory, whatever kind was asked for.
        trace.Problem = last ? Reason(ENOENT, kind) : "no such directory";
        return trace;
      }
      name = entry->Name;
    }
    probe = JoinHostPath(probe, name);
    shown = JoinHostPath(shown, name);
  }
  trace.HostPath = shown;
  // A listed name may still be of the wrong kind or refuse to open. With no components, this
  // checks the start directory itself.
  trace.Problem = FileProblem(probe, kind);
  return trace;
}

std::string DescribeLookup(FileSystem& fs, std::string_view dosName, LookFor kind) {
  LookupTrace trace = TraceDosName(fs, dosName, kind);
  std::string text(dosName);
  if (trace.HostPath.empty()) {
    text += kind == LookFor::File ? " maps to no host file" : " maps to no host directory";
  } else {
    text += " maps to " + trace.HostPath;
  }
  if (!trace.Drive.empty()) text += " (" + trace.Drive + ")";
  if (!trace.Problem.empty() && !trace.HostPath.empty()) text += ": " + trace.Problem;
  return text;
}
