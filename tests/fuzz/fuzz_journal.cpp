// A commit's journal of any bytes, found beside the outputs by the next
// run: the reader either trusts it (every name one of the outputs or the
// exact form of its temporaries) or leaves everything as it is, and
// whatever it does, nothing but the outputs and their temporaries changes.
// The bytes are the journal; the outputs are ALLFILES.TXT and the site WEB
// in a scratch directory, beside files of the sysop's that must stay (also
// in the site, and in a site version that a dead run left).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/commit_journal.h"
#include "platform/output_commit.h"

namespace {

const std::vector<JournalOutput> kOutputs = {{"ALLFILES.TXT", false}, {"WEB", true}};

// Decoding what was encoded gives the same entries back.
void CheckRoundTrip(const std::vector<JournalEntry>& entries) {
  std::vector<JournalEntry> again;
  FUZZ_CHECK(DecodeJournal(EncodeJournal(entries), again));
  FUZZ_CHECK(again.size() == entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(again[i].Step == entries[i].Step);
    FUZZ_CHECK(again[i].IsDirectory == entries[i].IsDirectory);
    FUZZ_CHECK(again[i].Device == entries[i].Device && again[i].Inode == entries[i].Inode);
    FUZZ_CHECK(again[i].Target == entries[i].Target && again[i].Temp == entries[i].Temp &&
               again[i].Backup == entries[i].Backup);
  }
}

// A trusted journal names only the outputs and their own temporaries.
void CheckTrusted(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& entry : entries) {
    bool output = false;
    for (const JournalOutput& known : kOutputs)
      output = output || (known.Name == entry.Target && known.IsDirectory == entry.IsDirectory);
    FUZZ_CHECK(output);
    pid_t pid = 0;
    FUZZ_CHECK(IsTemporaryOf(entry.Temp, entry.Target, pid) && entry.Temp.back() != '~');
    FUZZ_CHECK(entry.Temp.find('/') == std::string::npos);
    FUZZ_CHECK(entry.Backup.empty() || entry.Backup == entry.Temp ||
               entry.Backup == entry.Temp + "~");
  }
}

// A version of the site a dead run left, holding a file of the sysop's.
const std::string kDeadSite = ".WEB.tfile-3999999-bbbbbb";

// The site's names: its mark and index.html are the program's.
EntryClaim SiteClaim(std::string_view name, bool isRegularFile) {
  if (name != ".tfile-site" && name != "index.html") return EntryClaim::Carried;
  return isRegularFile ? EntryClaim::Ours : EntryClaim::Refused;
}

struct Scratch {
  std::string Top, Out;
};

Scratch MakeBoard() {
  Scratch scratch{ScratchDirectory() + "/run", ScratchDirectory() + "/run/out"};
  std::filesystem::remove_all(scratch.Top);
  MakeDirectory(scratch.Top);
  MakeDirectory(scratch.Out);
  WriteBytes(scratch.Top + "/outside.txt", "outside");
  WriteBytes(scratch.Out + "/ALLFILES.TXT", "old listing");
  MakeDirectory(scratch.Out + "/WEB");
  WriteBytes(scratch.Out + "/WEB/.tfile-site", "mark");
  WriteBytes(scratch.Out + "/WEB/robots.txt", "robots");
  MakeDirectory(scratch.Out + "/" + kDeadSite);
  WriteBytes(scratch.Out + "/" + kDeadSite + "/index.html", "page");
  WriteBytes(scratch.Out + "/" + kDeadSite + "/photo.jpg", "photo");
  WriteBytes(scratch.Out + "/keep.txt", "keep");
  MakeDirectory(scratch.Out + "/keep");
  WriteBytes(scratch.Out + "/keep/inner.txt", "inner");
  // A temporary of a live run (pid 1 lives; the lock is held below),
  // which no run may remove.
  WriteBytes(scratch.Out + "/.ALLFILES.TXT.tfile-1-aaaaaa", "new listing");
  return scratch;
}

// The bytes of a file, or "" when there is none.
std::string Contents(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? ReadBytes(path) : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<JournalEntry> entries;
  bool decoded = DecodeJournal(bytes, entries);
  if (decoded) {
    CheckRoundTrip(entries);
    if (JournalProblem(entries, kOutputs).empty()) CheckTrusted(entries);
  }

  Scratch scratch = MakeBoard();
  WriteBytes(scratch.Out + "/.tfile.journal", bytes);
  int live = open((scratch.Out + "/.ALLFILES.TXT.tfile-1-aaaaaa").c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(live >= 0 && flock(live, LOCK_EX) == 0);
  int lowest = LowestFreeDescriptor();
  CommitFailure failure;
  bool recovered = RecoverOutputs({{"", scratch.Out + "/ALLFILES.TXT", false, "ALLFILES.TXT", {}},
                                   {"", scratch.Out + "/WEB", true, "WEB", SiteClaim}},
                                  failure);
  FUZZ_CHECK(LowestFreeDescriptor() == lowest);
  // Acted on only when it could be read and named only our things.
  FUZZ_CHECK(!recovered || (decoded && JournalProblem(entries, kOutputs).empty()));
  if (!recovered) FUZZ_CHECK(ReadBytes(scratch.Out + "/.tfile.journal") == bytes);
  FUZZ_CHECK(ReadBytes(scratch.Top + "/outside.txt") == "outside");
  FUZZ_CHECK(ReadBytes(scratch.Out + "/keep.txt") == "keep");
  FUZZ_CHECK(ReadBytes(scratch.Out + "/keep/inner.txt") == "inner");
  // The sysop's files in the site stay, in the site or where they were.
  for (const char* file : {"robots.txt", "photo.jpg"})
    FUZZ_CHECK(!Contents(scratch.Out + "/WEB/" + file).empty() ||
               !Contents(scratch.Out + "/" + kDeadSite + "/" + file).empty());
  FUZZ_CHECK(Contents(scratch.Out + "/.ALLFILES.TXT.tfile-1-aaaaaa") == "new listing" ||
             Contents(scratch.Out + "/ALLFILES.TXT") == "new listing");
  close(live);
  return 0;
}
