#pragma once
// The journal of a commit (".tfile.journal" in each directory of the
// outputs) and the names it may hold. A journal is read by a later run,
// possibly as another user and from another working directory, and anyone
// who can write the directory can put one there: it holds only bare names
// relative to its own directory, and is acted on only when every name in it
// is one of the outputs the run is configured to write there, or exactly
// the pattern of that output's temporaries.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How an output is put in place; the journal keeps it per output.
enum class CommitStep : char {
  Exchange = 'X',  // old and new swapped by one renameat2
  LinkOld = 'L',   // old file linked to the backup name, new renamed over it
  MoveOld = 'M',   // old directory renamed to the backup name, new renamed in
  Create = 'N',    // no old output: the new one is renamed in
};

struct JournalEntry {
  CommitStep Step = CommitStep::Create;
  bool IsDirectory = false;
  uint64_t Device = 0;  // of the new version
  uint64_t Inode = 0;
  std::string Target;  // bare names in the journal's directory
  std::string Temp;
  std::string Backup;  // where the old version is once the output is in place
};

std::string EncodeJournal(const std::vector<JournalEntry>& entries);
// False when the bytes are not a whole journal of at least one entry.
bool DecodeJournal(std::string_view bytes, std::vector<JournalEntry>& entries);

// An output the run writes into the journal's directory.
struct JournalOutput {
  std::string Name;  // its host name in that directory
  bool IsDirectory = false;
};

// "" when the journal names only these outputs and their temporaries;
// otherwise why it cannot be trusted ("names ../x, which is not a name in
// its directory").
std::string JournalProblem(const std::vector<JournalEntry>& entries,
                           const std::vector<JournalOutput>& outputs);

// A name of one component: no "/", not "." or "..", not empty.
bool IsPlainName(std::string_view name);
// The name is ".<output>.tfile-<pid>-<six letters or digits>", or that with
// "~" after it (the backup of the fallback); pid is the number it carries.
bool IsTemporaryOf(std::string_view name, std::string_view output, pid_t& pid);
