// One area's listing file of any bytes, processed by ProcessArea against a
// small real download directory into real listings. The first three bytes
// choose the settings; the rest is the listing file. Checks the listings'
// lines and totals, that nothing but the listings is written, and the
// contract of WrapDescription on every line of the input. The listing file
// is also read with a buffer of a few bytes, so that line ends fall across
// reads, and must give the same lines.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "listing/description_wrap.h"
#include "run/area_loop.h"
#include "run/run.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/text_reader.h"
#include "util/text.h"

namespace {

constexpr int16_t kAreaNumber = 7;

enum : uint8_t {
  kStrip = 1,
  kMakeNewFiles = 2,
  kCdRom = 4,
  kCdRomRaCompatible = 8,
  kLowerCasePaths = 16,
  kMissingDirectory = 32,
};

struct Snapshot {
  std::vector<std::string> root, area;
  bool operator==(const Snapshot&) const = default;
};

Snapshot gBoard;

Snapshot TakeSnapshot() {
  const std::string& root = ScratchDirectory();
  return {DirectoryNames(root), DirectoryNames(root + "/AREA")};
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= text.size()) {
    size_t blank = std::min(text.find(' ', start), text.size());
    if (blank > start) words.push_back(text.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

// Every word in order; a line fits its width unless it is one word; line 1
// has a blank less; a line breaks only when the next word does not fit.
void CheckWrap(std::string_view text, uint8_t width) {
  std::vector<std::string> lines = WrapDescription(text, width);
  FUZZ_CHECK(!lines.empty());
  std::vector<std::string_view> wrapped;
  bool emptySeen = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::vector<std::string_view> lineWords = Words(line);
    FUZZ_CHECK(line == TrimSpaces(line) && line.find("  ") == std::string::npos);
    size_t room = i == 0 ? (width > 0 ? width - 1u : 0u) : width;
    FUZZ_CHECK(lineWords.size() <= 1 || line.size() <= room);
    if (i > 0) {
      // Words come first: after an empty line (but line 1) only empty ones.
      FUZZ_CHECK(!emptySeen || line.empty());
      if (line.empty()) emptySeen = true;
    }
    if (i + 1 < lines.size() && !lines[i + 1].empty()) {
      size_t next = Words(lines[i + 1]).front().size();
      size_t used = i == 0 ? (line.empty() ? 0 : line.size() + 1) : line.size();
      FUZZ_CHECK(used + next + 1 > width);
    }
    wrapped.insert(wrapped.end(), lineWords.begin(), lineWords.end());
  }
  FUZZ_CHECK(wrapped == Words(text));
}

bool BeginsFileName(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("#$&()-@_{}").find(c) != std::string_view::npos;
}

// The box and area number first, the totals line last.
void CheckSection(const std::vector<std::string>& lines, int64_t kbytes, int64_t files,
                  bool newFiles) {
  FUZZ_CHECK(lines.size() >= 8);
  FUZZ_CHECK(lines[0].empty() && lines[5].empty());
  FUZZ_CHECK(lines[4] == "Areanumber: " + std::to_string(kAreaNumber));
  FUZZ_CHECK(lines[lines.size() - 2].empty());
  std::string totals = "Totals for this area: " + std::to_string(kbytes) +
                       (newFiles ? " Kbytes in " : " KBytes in ") + std::to_string(files) +
                       (newFiles ? " new files." : " files.");
  FUZZ_CHECK(lines.back() == totals);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ScratchDirectory();
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("TFILE_DRIVE_C", root.c_str(), 1);
  const std::string area = root + "/AREA/";
  MakeDirectory(area);
  MakeDirectory(root + "/OUT");
  struct DownloadFile {
    const char* name;
    off_t size;
    time_t moment;
  };
  const DownloadFile files[] = {
      {"FILE1.ZIP", 1000, 791596800},  // 1995-02-01
      {"GAME.ZIP", 5 * 1024 + 100, 791596800},
      {"new.txt", 5000, 1717243200},        // 2024-06-01
      {"Mixed.Arc", 2048, 1262304000},      // 2010-01-01
      {"BIG.DAT", 3000000000, 1717243200},  // sparse, past 2 GiB
  };
  for (const DownloadFile& file : files) {
    WriteBytes(area + file.name, "");
    FUZZ_CHECK(truncate((area + file.name).c_str(), file.size) == 0);
    SetModificationTime(area + file.name, file.moment);
  }
  MakeDirectory(area + "SUB");
  FUZZ_CHECK(symlink("nowhere", (area + "DEAD").c_str()) == 0);
  WriteBytes(area + "FILES.BBS", "");
  gBoard = TakeSnapshot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = ScratchDirectory();
  const int descriptors = LowestFreeDescriptor();
  uint8_t head[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && i < size; ++i) head[i] = data[i];
  std::string_view listing(reinterpret_cast<const char*>(data), size);
  listing.remove_prefix(std::min<size_t>(3, size));
  WriteBytes(root + "/AREA/FILES.BBS", listing);
  unlink((root + "/OUT/ALLFILES.TXT").c_str());
  unlink((root + "/OUT/NEWFILES.TXT").c_str());
  unlink((root + "/OUT/ALLFILES.UTF").c_str());

  Run run;
  ListSettings& settings = run.Settings;
  settings.StripLeadingSpaces = head[0] & kStrip;
  settings.MakeNewFiles = head[0] & kMakeNewFiles;
  settings.CdRomRaCompatible = head[0] & kCdRomRaCompatible;
  settings.CounterLength = head[1];
  settings.DescriptionWidth = static_cast<uint8_t>(52 - settings.CounterLength);
  const uint32_t cutoffs[3] = {0, PackDosStamp(2000, 1, 1, 0, 0, 0), UINT32_MAX};
  settings.NewerThan = cutoffs[head[2] % 3];
  const bool missing = head[0] & kMissingDirectory;
  FileArea area;
  area.Name = "Fuzz area";
  area.IsCdRom = head[0] & kCdRom;
  if (head[0] & kLowerCasePaths) {
    area.FilePath = missing ? "c:\\nowhere\\" : "c:/area/";
    area.ListPath = "c:\\area\\files.bbs";
  } else {
    area.FilePath = missing ? "C:\\NOWHERE\\" : "C:\\AREA\\";
    area.ListPath = "C:\\AREA\\FILES.BBS";
  }

  FUZZ_CHECK(CreateOutputFile(run.Fs, "C:\\OUT\\ALLFILES.TXT", run.Listings.Outputs.AllFiles));
  if (settings.MakeNewFiles) {
    run.Listings.Outputs.NewFilesOpen = true;
    FUZZ_CHECK(CreateOutputFile(run.Fs, "C:\\OUT\\NEWFILES.TXT", run.Listings.Outputs.NewFiles));
  }
  // The UTF-8 copy beside it, as UTF8_ALLFILES makes it.
  ListingOutputs& listings = run.Listings.Outputs;
  FUZZ_CHECK(CreateOutputFile(run.Fs, "C:\\OUT\\ALLFILES.UTF", listings.Utf8AllFiles));
  listings.Utf8AllFilesOpen = true;
  listings.AllFiles.Mirror = &listings.Utf8AllFiles;
  CatalogueOutputs outputs;
  outputs.Listings = &run.Listings;
  outputs.Forms.push_back(
      ListingsForm(run.Listings, run.Settings, run.Totals, run.Frame, run.Moment));
  ProcessArea(run.Fs, run.Settings, kAreaNumber, area, outputs, run.Totals);
  FUZZ_CHECK(CommitOutputFile(run.Listings.Outputs.AllFiles));
  FUZZ_CHECK(CommitOutputFile(listings.Utf8AllFiles));
  if (settings.MakeNewFiles) FUZZ_CHECK(CommitOutputFile(run.Listings.Outputs.NewFiles));
  ReleaseAllDirectories(run.Fs.Cache);
  FUZZ_CHECK(LowestFreeDescriptor() == descriptors);

  // What the area listing holds, read plainly.
  const std::vector<std::string> input = ReadableLines(listing);
  TextReader reader;
  AttachTextReader(reader, OpenPath((root + "/AREA/FILES.BBS").c_str(), O_RDONLY),
                   1 + head[2] / 3 % 8);
  std::vector<std::string> read;
  while (!TextAtEnd(reader)) read.push_back(ReadTextLine(reader));
  CloseTextReader(reader);
  FUZZ_CHECK(read == input);

  int64_t entries = 0;
  size_t kept = 0;
  for (std::string line : input) {
    if (!line.empty() && settings.StripLeadingSpaces) line = TrimSpaces(line);
    if (line.size() >= 6 && Folded(line.substr(0, 6)) == "_ETAG_") continue;
    ++kept;
    if (!line.empty() && BeginsFileName(line[0])) ++entries;
    CheckWrap(line, settings.DescriptionWidth);
  }

  const RunTotals& totals = run.Totals;
  std::vector<std::string> all = ListingLines(ReadBytes(root + "/OUT/ALLFILES.TXT"));
  CheckSection(all, totals.TotalKBytes, entries, false);
  FUZZ_CHECK(totals.TotalFiles == entries);
  FUZZ_CHECK(all.size() >= 8 + kept);  // every line kept gives one at least
  // The copy: a line for each line of the listing, each valid UTF-8 (a
  // UTF-8 line as written, cut or not).
  std::string copy = ReadBytes(root + "/OUT/ALLFILES.UTF");
  std::vector<std::string> copied;
  for (size_t start = 0; start < copy.size();) {
    size_t end = copy.find('\n', start);
    FUZZ_CHECK(end != std::string::npos);
    copied.push_back(copy.substr(start, end - start));
    start = end + 1;
  }
  FUZZ_CHECK(copied.size() == all.size());
  for (const std::string& line : copied)
    for (size_t at = 0; at < line.size();) FUZZ_CHECK(DecodeUtf8(line, at) != kInvalidCode);
  const bool looksUp = !area.IsCdRom || settings.CdRomRaCompatible;
  if (area.IsCdRom || settings.NewerThan == UINT32_MAX) FUZZ_CHECK(totals.TotalNewFiles == 0);
  if (looksUp && missing) FUZZ_CHECK(totals.TotalKBytes == 0);
  if (settings.MakeNewFiles) {
    std::vector<std::string> fresh = ListingLines(ReadBytes(root + "/OUT/NEWFILES.TXT"));
    if (totals.TotalNewFiles == 0) {
      FUZZ_CHECK(fresh.empty());
    } else {
      CheckSection(fresh, totals.TotalNewKBytes, totals.TotalNewFiles, true);
    }
  }

  // Nothing written but the listings, and no temporary file left behind.
  FUZZ_CHECK(TakeSnapshot() == gBoard);
  std::vector<std::string> expected = {"ALLFILES.TXT", "ALLFILES.UTF"};
  if (settings.MakeNewFiles) expected.push_back("NEWFILES.TXT");
  FUZZ_CHECK(DirectoryNames(root + "/OUT") == expected);
  return 0;
}
