// Prepares the sample board in a build directory: copies its text files
// with CR LF line ends, writes FILECFG.PRO from areas.txt, and makes the
// download files of files.txt with dates relative to today, so that the
// new-files listing always has entries.
//
//   tfile_sample_board SOURCE TARGET

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "areas/file_area_record.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string WithCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

std::vector<std::string> DataLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(path));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::vector<std::string> SplitBars(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '|')) fields.push_back(field);
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
    return 2;
  }
  fs::path source = argv[1], target = argv[2];
  fs::remove_all(target / "c");  // the listings of an earlier run stay, to be replaced

  // Text files: the configuration and everything under c/.
  bool ok = WriteBytes(target / "TFILE.CFG", WithCrLf(ReadText(source / "TFILE.CFG")));
  for (const auto& entry : fs::recursive_directory_iterator(source / "c")) {
    if (!entry.is_regular_file()) continue;
    fs::path relative = fs::relative(entry.path(), source);
    ok = ok && WriteBytes(target / relative, WithCrLf(ReadText(entry.path())));
  }

  std::string records;
  for (const std::string& line : DataLines(source / "areas.txt")) {
    std::vector<std::string> f = SplitBars(line);
    if (f.size() != 4) continue;
    FileAreaRecord record =
        EncodeFileAreaRecord(f[0], f[1], f[2], static_cast<uint8_t>(std::stoi(f[3])));
    records.append(record.data(), record.size());
  }
  ok = ok && WriteBytes(target / "c" / "pb" / "FILECFG.PRO", records);

  time_t now = std::time(nullptr);
  for (const std::string& line : DataLines(source / "files.txt")) {
    std::istringstream in(line);
    std::string path;
    long long size = 0, days = 0;
    if (!(in >> path >> size >> days)) continue;
    fs::path file = target / "c" / path;
    ok = ok && WriteBytes(file, "");
    fs::resize_file(file, static_cast<uintmax_t>(size));
    struct utimbuf times {};
    times.actime = times.modtime = now - static_cast<time_t>(days) * 86400 - 3600;
    ok = ok && utime(file.c_str(), &times) == 0;
  }
  if (!ok) {
    std::fprintf(stderr, "cannot prepare the sample board in %s\n", target.c_str());
    return 1;
  }
  return 0;
}
