/*
 * Writes the entries of a commit journal as text, reads them back and checks their names against
 * the outputs of the run. DecodeJournal judges only the form, so its entries must also pass
 * JournalProblem before their names are used. That check goes from plain name to known output,
 * then to the temporary's pattern and last to the backup, the later steps relying on the earlier
 * ones.
 */
#include "platform/commit_journal.h"

namespace {

constexpr std::string_view kHeading = "tfile journal 2\n";
constexpr std::string_view kMarker = ".tfile-";

// The length goes first, so a name may hold spaces, colons or newlines without escaping: "site"
// becomes " 4:site" and an empty backup " 0:".
void AppendField(std::string& out, const std::string& text) {
  out += ' ';
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

bool ReadNumber(std::string_view& in, uint64_t& value) {
  size_t length = 0;
  value = 0;
  // Twenty digits are enough for the largest uint64_t; a further digit stays in the input and
  // fails the ReadChar that follows.
  while (length < in.size() && length < 20 && in[length] >= '0' && in[length] <= '9')
    value = value * 10 + static_cast<uint64_t>(in[length++] - '0');
  in.remove_prefix(length);
  return length > 0;
}

bool ReadChar(std::string_view& in, char expected) {
  if (in.empty() || in[0] != expected) return false;
  in.remove_prefix(1);
  return true;
}

bool ReadField(std::string_view& in, std::string& text) {
  uint64_t length = 0;
  if (!ReadChar(in, ' ') || !ReadNumber(in, length) || !ReadChar(in, ':') || length > in.size())
    return false;
  text.assign(in.substr(0, length));
  in.remove_prefix(length);
  return true;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const JournalOutput* OutputNamed(const std::vector<JournalOutput>& outputs,
                                 const std::string& name) {
  for (const JournalOutput& output : outputs)
    if (output.Name == name) return &output;
  return nullptr;
}

// The backup name that the step leaves the old version under.
bool BackupFits(const JournalEntry& entry) {
  switch (entry.Step) {
    // After a swap the old version sits under the name the new one had. The two-step ways need a
    // second name, as Temp is still taken by the new version when the old one gets its backup
    // name.
    case CommitStep::Exchange: return entry.Backup == entry.Temp;
    case CommitStep::LinkOld:
    case CommitStep::MoveOld: return entry.Backup == entry.Temp + "~";
    case CommitStep::Create: return entry.Backup.empty();
  }
  return false;
}

}  // namespace

std::string EncodeJournal(const std::vector<JournalEntry>& entries) {
  std::string out(kHeading);
  for (const JournalEntry& entry : entries) {
    out += static_cast<char>(entry.Step);
    out += entry.IsDirectory ? " d " : " f ";
    out += std::to_string(entry.Device) + " " + std::to_string(entry.Inode);
    AppendField(out, entry.Target);
    AppendField(out, entry.Temp);
    AppendField(out, entry.Backup);
    out += '\n';
  }
  return out;
}

bool DecodeJournal(std::string_view in, std::vector<JournalEntry>& entries) {
  entries.clear();
  if (in.substr(0, kHeading.size()) != kHeading) return false;
  in.remove_prefix(kHeading.size());
  while (!in.empty()) {
    JournalEntry entry;
    char step = in[0];
    // Checked before the cast, so that a decoded Step is always one of the four enumerators.
    if (step != 'X' && step != 'L' && step != 'M' && step != 'N') return false;
    entry.Step = static_cast<CommitStep>(step);
    in.remove_prefix(1);
    if (!ReadChar(in, ' ') || in.empty() || (in[0] != 'd' && in[0] != 'f')) return false;
    entry.IsDirectory = in[0] == 'd';
    in.remove_prefix(1);
    // Reads in the order EncodeJournal writes. A journal cut short fails at one of these reads,
    // and entries may then still hold those decoded before it, so they count only when the result
    // is true.
    if (!ReadChar(in, ' ') || !ReadNumber(in, entry.Device) || !ReadChar(in, ' ') ||
        !ReadNumber(in, entry.Inode) || !ReadField(in, entry.Target) ||
        !ReadField(in, entry.Temp) || !ReadField(in, entry.Backup) || !ReadChar(in, '\n'))
      return false;
    entries.push_back(std::move(entry));
  }
  return !entries.empty();
}

bool IsPlainName(std::string_view name) {
  // The length 2 is given because the zero byte would otherwise end the set after the slash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool IsTemporaryOf(std::string_view name, std::string_view output, pid_t& pid) {
  if (!name.empty() && name.back() == '~') name.remove_suffix(1);
  if (output.empty() || name.size() < 1 + output.size() + kMarker.size() || name[0] != '.' ||
      name.substr(1, output.size()) != output ||
      name.substr(1 + output.size(), kMarker.size()) != kMarker)
    return false;
  // For output "site" and ".site.tfile-412-aB3x9Z" the first 12 characters go and "412-aB3x9Z" is
  // left: the dash is at 3 and the size is 10, which is 3 + 7. At most nine digits are taken, so
  // the number fits a 32-bit pid_t.
  std::string_view rest = name.substr(1 + output.size() + kMarker.size());
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || rest.size() != dash + 7)
    return false;
  pid_t value = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1))
    if (!IsAlnum(c)) return false;
  pid = value;
  return pid > 0;
}

std::string JournalProblem(const std::vector<JournalEntry>& entries,
                           const std::vector<JournalOutput>& outputs) {
  for (const JournalEntry& entry : entries) {
    for (const std::string* name : {&entry.Target, &entry.Temp, &entry.Backup}) {
      // Only Create has no backup; BackupFits refuses an empty one for the other steps.
      if (name == &entry.Backup && name->empty()) continue;
      if (!IsPlainName(*name)) return "names " + *name + ", which is not a name in its directory";
    }
    const JournalOutput* output = OutputNamed(outputs, entry.Target);
    if (!output || output->IsDirectory != entry.IsDirectory)
      return "names " + entry.Target + ", which is not an output of this run there";
    pid_t pid = 0;
    // Temp is known not to be empty here, so back() is valid. The "~" is refused separately
    // because IsTemporaryOf accepts it, and only a backup may end in it.
    if (entry.Temp.back() == '~' || !IsTemporaryOf(entry.Temp, entry.Target, pid))
      return "names " + entry.Temp + " as the new " + entry.Target +
             ", which is not one of its temporaries";
    // Backup needs no pattern check of its own, since it must be empty or built from the Temp just
    // checked.
    if (!BackupFits(entry))
      return "names " + entry.Backup + " as the old " + entry.Target +
             ", which is not one of its temporaries";
  }
  return "";
}
