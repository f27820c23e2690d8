// Makes a synthetic board for the benchmark and for tests: N areas of M
// file entries each, shaped like real boards. FILECFG.PRO names everything
// in DOS form on drive C; the host spells directories and files in lower or
// mixed case. Each area's listing file (CR LF lines) holds short and long
// descriptions, "+" continuation lines, "!" and ";" lines and empty lines;
// about 5% of its entries name files that are missing. Download files are
// sparse, of varied sizes, dated over the year before "now".
//
//   tfile_make_board [OPTIONS] DIR AREAS FILES SEED [NOW]
//     --lists-together   every listing in one directory, C:\BOARD\LISTS\AREAnnnn.BBS,
//                        instead of FILES.BBS in the area's download directory
//     --wildcards N      N more entries "F*.*" at the end of each listing; no
//                        file name then begins with F, so each one is a miss
//                        that looks at every name of the directory
//     --include-lines N  TFILE.CFG selects with N lines "INCLUDE 0-65535"
//                        instead of one "INCLUDE 1-AREAS"
//     --cd-rom-every N   every N-th area is a CD-ROM area, whose listing
//                        lines carry each file's size and date
//     --shared-every N   every N-th area shares the download directory of
//                        the area before it (its files lie there too)
//     --zips P           P percent of the entries are small ZIPs (stored) with a
//                        FILE_ID.DIZ of three lines, listed without a description;
//                        the DIZ's first line is "NAME.ZIP, packed with a DIZ"
//
// NOW is a Unix time (default: SOURCE_DATE_EPOCH, else today 00:00 UTC).
// The same arguments make the same board, and both listing layouts of one
// seed hold the same listings and download files. DIR gets TFILE.CFG (run
// tfile there), c/ (drive C), board.env (TFILE_DRIVE_C and
// SOURCE_DATE_EPOCH), board.dirs and board.lists (host paths of the download
// directories and listing files, one a line).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/file_area_record.h"
#include "platform/ascii.h"

namespace fs = std::filesystem;

namespace {

constexpr time_t kDay = 24 * 60 * 60;

// splitmix64: the same numbers on every host, unlike std distributions.
struct Random {
  uint64_t State;
};

uint64_t Next(Random& random) {
  uint64_t z = (random.State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Below(Random& random, uint64_t bound) { return Next(random) % bound; }

bool Chance(Random& random, unsigned percent) { return Below(random, 100) < percent; }

constexpr std::string_view kWords[] = {
    "shareware", "utility",  "door",     "game",    "BBS",      "version", "ANSI",
    "editor",    "archive",  "offline",  "reader",  "mail",     "QWK",     "FidoNet",
    "nodelist",  "ProBoard", "registered", "update", "patch",   "fixes",   "new",
    "menu",      "system",   "sysop",    "tool",    "files",    "list",    "viewer",
    "graphics",  "sound",    "driver",   "modem",   "terminal", "program", "for",
    "the",       "and",      "with",     "of",      "a",        "to",      "DOS",
    "OS/2",      "Windows",  "source",   "code",    "included", "fast",    "small",
    "multi-node", "support", "colour",   "screens", "docs",     "(C)",     "1995",
    "v1.13",     "v2.0",     "beta",     "release", "full",     "demo",    "-",
};
constexpr std::string_view kExtensions[] = {"ZIP", "ARJ", "LZH", "RAR", "EXE", "TXT", "GIF"};

std::string Words(Random& random, size_t length) {
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    text += kWords[Below(random, std::size(kWords))];
  }
  return text;
}

// Eight characters, unique by index within an area: three letters, then
// the index in five base-36 digits.
std::string DosName(Random& random, uint64_t index, bool avoidF) {
  std::string name;
  for (int i = 0; i < 3; ++i) name += static_cast<char>('A' + Below(random, 26));
  if (avoidF && name[0] == 'F') name[0] = 'G';
  std::string digits(5, '0');
  for (int i = 4; i >= 0; --i, index /= 36)
    digits[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[index % 36];
  return name + digits + "." + std::string(kExtensions[Below(random, std::size(kExtensions))]);
}

// Mostly lower case, sometimes "Abc0012x.Zip".
std::string HostSpelling(Random& random, const std::string& dosName) {
  std::string host = dosName;
  bool mixed = Chance(random, 30);
  for (size_t i = 0; i < host.size(); ++i) {
    bool keepUpper = mixed && (i == 0 || host[i - 1] == '.');
    if (!keepUpper) host[i] = AsciiLower(host[i]);
  }
  return host;
}

// From about 100 bytes to about 18 MB, most of them small.
uint64_t FileSize(Random& random) {
  uint64_t base = 100 + Below(random, 1000);
  uint64_t shift = Below(random, 15);
  return (base << shift) + Below(random, 1024);
}

bool MakeDownloadFile(const std::string& path, uint64_t size, time_t moment) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct timespec times[2] = {{moment, 0}, {moment, 0}};
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0 && futimens(fd, times) == 0;
  return close(fd) == 0 && ok;
}

uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP of stored members, as small as a ZIP gets.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string local, central;
  for (const auto& member : members) {
    // Named, not bound: a lambda may not capture a structured binding in C++20.
    const std::string& name = member.first;
    const std::string& bytes = member.second;
    uint32_t crc = Crc32(bytes);
    auto header = [&](std::string& out, bool isCentral) {
      Put(out, isCentral ? 0x02014b50 : 0x04034b50, 4);
      if (isCentral) Put(out, 20, 2);      // made by
      Put(out, 10, 2);                     // needed to extract
      Put(out, 0, 2);                      // flags
      Put(out, 0, 2);                      // stored
      Put(out, 0x0000, 2);                 // time
      Put(out, 0x5821, 2);                 // date: 1-Jan-2024
      Put(out, crc, 4);
      Put(out, bytes.size(), 4);
      Put(out, bytes.size(), 4);
      Put(out, name.size(), 2);
      Put(out, 0, 2);                      // extra
      if (isCentral) {
        Put(out, 0, 2);                    // comment
        Put(out, 0, 2);                    // disk
        Put(out, 0, 2);                    // internal attributes
        Put(out, 0, 4);                    // external attributes
        Put(out, local.size(), 4);         // offset of the local header
      }
      out += name;
    };
    header(central, true);
    header(local, false);
    local += bytes;
  }
  std::string zip = local + central;
  Put(zip, 0x06054b50, 4);
  Put(zip, 0, 4);
  Put(zip, members.size(), 2);
  Put(zip, members.size(), 2);
  Put(zip, central.size(), 4);
  Put(zip, local.size(), 4);
  Put(zip, 0, 2);
  return zip;
}

bool MakeZipFile(const std::string& path, const std::string& dosName, time_t moment) {
  std::string diz = dosName + ", packed with a DIZ\r\nfor the benchmark of DIZ_DESCRIPTIONS\r\n"
                    "  -= three lines =-\r\n";
  std::string zip = StoredZip({{"README.TXT", "Read me first.\r\n"}, {"FILE_ID.DIZ", diz}});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << zip;
  out.close();
  struct timespec times[2] = {{moment, 0}, {moment, 0}};
  return static_cast<bool>(out) && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string Description(Random& random) {
  if (Chance(random, 3)) return "";
  if (Chance(random, 30)) return Words(random, 60 + Below(random, 160));  // wraps
  return Words(random, 8 + Below(random, 40));
}

struct Counts {
  uint64_t Entries = 0, Missing = 0, OnDisk = 0, Wildcards = 0, Zips = 0;
};

struct Options {
  bool ListsTogether = false;
  uint64_t Wildcards = 0;
  uint64_t IncludeLines = 0;
  uint64_t CdRomEvery = 0;
  uint64_t SharedEvery = 0;
  uint64_t ZipPercent = 0;
};

bool Every(uint64_t every, int number) {
  return every > 0 && static_cast<uint64_t>(number) % every == 0;
}

bool MakeArea(Random& random, const fs::path& directory, const fs::path& listingPath,
              int number, uint64_t files, const Options& options, time_t now, Counts& counts) {
  bool cdRom = Every(options.CdRomEvery, number);
  std::string listing;
  auto line = [&](std::string_view text) {
    listing += text;
    listing += "\r\n";
  };
  line("; Listing of area " + std::to_string(number));
  line("!" + Words(random, 30));
  line("");
  for (uint64_t i = 0; i < files; ++i) {
    std::string name = DosName(random, i, options.Wildcards > 0);
    // Areas sharing a directory differ in the names' last letter.
    if (Every(options.SharedEvery, number)) name[2] = '_';
    bool zip = options.ZipPercent > 0 && !cdRom &&
               Chance(random, static_cast<unsigned>(options.ZipPercent));
    if (zip) {
      name.replace(name.size() - 3, 3, "ZIP");
      line(name);
      time_t moment = now - static_cast<time_t>(Below(random, 365 * kDay));
      std::string host = (directory / HostSpelling(random, name)).string();
      if (!MakeZipFile(host, name, moment)) return false;
      ++counts.Entries;
      ++counts.OnDisk;
      ++counts.Zips;
      continue;
    }
    std::string padded = name + std::string(13 - name.size(), ' ');
    if (cdRom) {
      char fields[32];
      std::snprintf(fields, sizeof fields, "%llu %02u-%02u-9%u ",
                    static_cast<unsigned long long>(FileSize(random)),
                    static_cast<unsigned>(1 + Below(random, 28)),
                    static_cast<unsigned>(1 + Below(random, 12)),
                    static_cast<unsigned>(Below(random, 10)));
      padded += fields;
    }
    line(padded + Description(random));
    if (Chance(random, 10)) line("+ " + Words(random, 20 + Below(random, 40)));
    if (Chance(random, 2)) line("!" + Words(random, 10 + Below(random, 60)));
    if (Chance(random, 2)) line(";" + Words(random, 10 + Below(random, 30)));
    if (Chance(random, 1)) line("");
    ++counts.Entries;
    if (Chance(random, 5)) {
      ++counts.Missing;
      continue;
    }
    time_t moment = now - static_cast<time_t>(Below(random, 365 * kDay));
    std::string host = (directory / HostSpelling(random, name)).string();
    if (!MakeDownloadFile(host, FileSize(random), moment)) return false;
    ++counts.OnDisk;
  }
  for (uint64_t i = 0; i < options.Wildcards; ++i) {
    line("F*.*         Any file of F");
    ++counts.Wildcards;
  }
  std::ofstream out(listingPath, std::ios::binary | std::ios::trunc);
  out << listing;
  return static_cast<bool>(out);
}

std::string AreaDirectoryName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "AREA%04d", number);
  return name;
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

time_t DefaultNow() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) return std::atoll(epoch);
  time_t now = std::time(nullptr);
  return now - now % kDay;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  Options options;
  int first = 1;
  for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
    std::string_view option = argv[first];
    if (option == "--lists-together") {
      options.ListsTogether = true;
    } else if ((option == "--wildcards" || option == "--include-lines" ||
                option == "--cd-rom-every" || option == "--shared-every" ||
               option == "--zips") &&
               first + 1 < argc) {
      uint64_t count = std::strtoull(argv[++first], nullptr, 10);
      (option == "--wildcards"       ? options.Wildcards
       : option == "--include-lines" ? options.IncludeLines
       : option == "--cd-rom-every"  ? options.CdRomEvery
       : option == "--zips"          ? options.ZipPercent
                                     : options.SharedEvery) = count;
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n", program, argv[first]);
      return 2;
    }
  }
  argv += first - 1;
  argc -= first - 1;
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: %s [--lists-together] [--wildcards N] [--include-lines N] "
                 "[--cd-rom-every N] [--shared-every N] [--zips P] DIR AREAS FILES SEED [NOW]\n",
                 program);
    return 2;
  }
  long areas = std::atol(argv[2]);
  long long files = std::atoll(argv[3]);
  Random random{std::strtoull(argv[4], nullptr, 10)};
  time_t now = argc == 6 ? std::atoll(argv[5]) : DefaultNow();
  if (areas < 1 || areas > 9999 || files < 0) {
    std::fprintf(stderr, "%s: AREAS must be 1 to 9999 and FILES not negative\n", program);
    return 2;
  }
  std::error_code error;
  fs::create_directories(argv[1], error);
  fs::path root = fs::absolute(argv[1]);
  if (error || !fs::is_empty(root, error)) {
    std::fprintf(stderr, "%s: %s must be a new or empty directory\n", program, argv[1]);
    return 1;
  }
  fs::path drive = root / "c", board = drive / "Board", areasRoot = board / "Files";
  // Spelt without drawing on the random numbers, so that both layouts of a
  // seed make the same listings and files.
  fs::path listsRoot = board / "lists";
  if (options.ListsTogether) fs::create_directories(listsRoot);

  std::string fileCfg, dirs, lists;
  Counts counts;
  fs::path directory;
  std::string dosPath;
  for (int number = 1; number <= areas; ++number) {
    std::string dosName = AreaDirectoryName(number);
    fs::path own = areasRoot / HostSpelling(random, dosName);
    bool shared = number > 1 && Every(options.SharedEvery, number);
    if (!shared) {
      directory = own;
      dosPath = "C:\\BOARD\\FILES\\" + dosName + "\\";
    }
    fs::create_directories(own);  // also for a shared one: its listing may lie there
    std::string title = "Area " + std::to_string(number) + ": " + Words(random, 10 + Below(random, 30));
    std::string dosListing = options.ListsTogether ? "C:\\BOARD\\LISTS\\" + dosName + ".BBS"
                                                   : dosPath + "FILES.BBS";
    if (!options.ListsTogether && shared)
      dosListing = "C:\\BOARD\\FILES\\" + dosName + "\\FILES.BBS";
    fs::path listing = options.ListsTogether
                           ? listsRoot / ("area" + dosName.substr(4) + ".bbs")
                           : own / "files.bbs";
    uint8_t kind = Every(options.CdRomEvery, number) ? kRecordKindCdRom : 0;
    FileAreaRecord record = EncodeFileAreaRecord(title.substr(0, 60), dosListing, dosPath, kind);
    fileCfg.append(record.data(), record.size());
    if (!MakeArea(random, directory, listing, number, static_cast<uint64_t>(files), options, now,
                  counts)) {
      std::fprintf(stderr, "%s: cannot write %s\n", program, directory.c_str());
      return 1;
    }
    if (!shared) dirs += directory.string() + "\n";
    lists += listing.string() + "\n";
  }

  std::string config = "; A board made by tfile_make_board\r\n"
                       "ALLFILES C:\\BOARD\\ALLFILES.TXT\r\n"
                       "NEWFILES C:\\BOARD\\NEWFILES.TXT\r\n"
                       "NEWDAYS 30\r\n"
                       "PROBOARD_PATH C:\\BOARD\r\n";
  if (options.IncludeLines == 0) config += "INCLUDE 1-" + std::to_string(areas) + "\r\n";
  for (uint64_t i = 0; i < options.IncludeLines; ++i) config += "INCLUDE 0-65535\r\n";
  std::string env = "TFILE_DRIVE_C=" + drive.string() + "\nSOURCE_DATE_EPOCH=" +
                    std::to_string(static_cast<long long>(now)) + "\n";
  bool ok = WriteText(board / "filecfg.pro", fileCfg) && WriteText(root / "TFILE.CFG", config) &&
            WriteText(root / "board.env", env) && WriteText(root / "board.dirs", dirs) &&
            WriteText(root / "board.lists", lists);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the board files in %s\n", program, root.c_str());
    return 1;
  }
  std::printf("%s", env.c_str());
  std::printf("areas %ld, entries %llu, missing %llu, files on disk %llu, wildcard entries %llu, "
              "zips %llu\n",
              areas, static_cast<unsigned long long>(counts.Entries),
              static_cast<unsigned long long>(counts.Missing),
              static_cast<unsigned long long>(counts.OnDisk),
              static_cast<unsigned long long>(counts.Wildcards),
              static_cast<unsigned long long>(counts.Zips));
  return 0;
}
