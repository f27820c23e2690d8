/*
 * Gives the fuzz targets their scratch directory, plain POSIX file access and two ways to split
 * text into lines. Nearly every system call is checked with FUZZ_CHECK, so a failing helper stops
 * the process instead of returning an error. ReadableLines takes any bytes and mirrors how input
 * is read, while ListingLines insists on the exact form of written output. Both share the line
 * limit and the end-of-file character.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/write_all.h"

namespace {

// Counts the characters of a line without its line end.
constexpr size_t kLineCapacity = 255;
constexpr char kEndOfFile = 26;

// Runs as an exit handler, where an exception would end the process, hence the overload that
// reports through an error code.
void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDirectory(), ignored);
}

}  // namespace

void FuzzFailure(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  // An abort skips the exit handlers, so the scratch directory stays on disk after a failed check.
  std::abort();
}

const std::string& ScratchDirectory() {
  // Never destroyed, so that it outlives the exit handler that removes it.
  static const std::string* path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tfile-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards.
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    std::atexit(RemoveScratch);
    return new std::string(pattern);
  }();
  return *path;
}

// POSIX open returns the lowest free number, so a descriptor leaked below the old result pushes
// the next result up.
int LowestFreeDescriptor() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  close(fd);
  return fd;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(WriteAll(fd, bytes.data(), bytes.size()) == 0);
  close(fd);
}

std::string ReadBytes(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    FUZZ_CHECK(got >= 0);
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return bytes;
}

void MakeDirectory(const std::string& path) {
  // EEXIST lets a target make the same directory again for each input. It is also the error when a
  // file has that name.
  FUZZ_CHECK(mkdir(path.c_str(), 0755) == 0 || errno == EEXIST);
}

void SetModificationTime(const std::string& path, time_t moment) {
  // The first entry is the access time and the second the modification time; both get the same
  // moment.
  struct timespec times[2] = {{moment, 0}, {moment, 0}};
  FUZZ_CHECK(utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
}

std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ReadableLines(std::string_view bytes) {
  // npos is the largest size_t, so without a 26 the minimum is the full size.
  size_t end = std::min(bytes.find(kEndOfFile), bytes.size());
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < end) {
    std::string line;
    while (i < end && bytes[i] != '\r' && bytes[i] != '\n') {
      // Characters past the limit are skipped but still consumed, so a line of 300 gives one line
      // of 255 and not a second one of 45.
      if (line.size() < kLineCapacity) line.push_back(bytes[i]);
      ++i;
    }
    // Steps over the CR of a CR LF pair, and the next step takes the LF. "a\r\nb" gives "a" and
    // "b", and a line end at the very end adds no empty line.
    if (i < end && bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') ++i;
    ++i;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ListingLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t cr = bytes.find('\r', start);
    // Text after the last CR LF fails here, as no CR follows it.
    FUZZ_CHECK(cr != std::string_view::npos && cr + 1 < bytes.size() && bytes[cr + 1] == '\n');
    std::string_view line = bytes.substr(start, cr - start);
    FUZZ_CHECK(line.find('\n') == std::string_view::npos);
    FUZZ_CHECK(line.find(kEndOfFile) == std::string_view::npos);
    FUZZ_CHECK(line.size() <= kLineCapacity);
    lines.emplace_back(line);
    start = cr + 2;
  }
  return lines;
}

std::string Folded(std::string_view text) {
  std::string folded(text);
  // Bytes above 127 stay as they are, whatever the locale.
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return folded;
}
