/*
 * Compares what a board's listings name with what the host's disks hold, and gathers the
 * differences as findings. The records come first and give each download directory one index by
 * device and inode; the area list then tells which area is the last to name it. Entries read later
 * are kept as names folded to capitals in one shared string, reached by offset. A directory is
 * compared with its names early when no unselected area shares it, otherwise at the end. Findings
 * are only appended until the last step sorts and counts them, so until then they can be
 * remembered by index.
 */
#include "check/board_check.h"

#include "config/code_pages.h"

#include <algorithm>
#include <cstring>

#include "archive/diz_reader.h"
#include "archive/diz_text.h"
#include "check/dos_names.h"
#include "check/report_text.h"
#include "check/suggested_line.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/host_listing.h"
#include "platform/lookup_trace.h"
#include "util/text.h"

namespace {

bool IsDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

size_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }


// The view points into the shared string, so it holds only until AddListedName appends to that
// string again. This is why names are stored as an offset and a length.
std::string_view FoldedOf(const BoardCheck& check, const ListedName& name) {
  return std::string_view(check.Names).substr(name.Text, name.Length);
}

// Builds the spelling back from what AddListedName kept. A Kept host name has the length of its
// folded form and directly follows it, so one length serves for both: offset 100 and length 8 put
// the host spelling at 108.
std::string HostSpellingOf(const BoardCheck& check, const ListedName& name) {
  switch (name.Spelling) {
    case ListedName::Spelling::AsFolded: break;
    case ListedName::Spelling::Lower: return AsciiLower(FoldedOf(check, name));
    case ListedName::Spelling::Kept: return check.Names.substr(name.Text + name.Length, name.Length);
  }
  return std::string(FoldedOf(check, name));
}

// The code page of the area at a list position: its texts are in it.
const CodePage& PageAt(const BoardCheck& check, uint32_t position) {
  // Also takes kNoIndex, the position of an area that is not selected: it is past the end of the
  // list and gives the default page.
  if (!check.Settings || position >= check.Selected.size()) return DefaultCodePage();
  return AreaCodePage(*check.Settings, check.Selected[position]);
}

// The position must be one already in Selected. The reference returned holds only until the next
// finding is added, since the list may then move.
Finding& AddFinding(BoardCheck& check, FindingKind kind, uint32_t position, std::string dosName,
                    std::string hostPath, std::string detail) {
  Finding finding;
  finding.Kind = kind;
  finding.Position = position;
  finding.Areas.push_back(check.Selected[position]);
  finding.DosName = std::move(dosName);
  finding.HostPath = std::move(hostPath);
  finding.Detail = std::move(detail);
  check.Report.Findings.push_back(std::move(finding));
  return check.Report.Findings.back();
}

// With --archives: a found file that libarchive takes for an archive but
// cannot read is a finding. The description lines it holds, if any.
std::vector<std::string> OpenArchive(BoardCheck& check, uint32_t position,
                                     const std::string& dosName, const std::string& path,
                                     const std::vector<int16_t>& areas) {
  DizReading reading = ReadDiz(path);
  if (reading.Status == DizStatus::Broken) {
    Finding& finding = AddFinding(check, FindingKind::BrokenArchive, position, dosName,
                                  HostText(path), "cannot be read as an archive: " +
                                  HostText(reading.Reason));
    // Without areas from the caller the finding keeps the single one AddFinding gave it.
    // CompareDirectory passes all the selected areas that share the directory.
    if (!areas.empty()) finding.Areas = areas;
  }
  if (reading.Status != DizStatus::Described) return {};
  return DizDescriptionLines(reading.Text);
}

// Areas come in list order, so a repeat can only be the last one.
void AddArea(Finding& finding, int16_t number) {
  // AddFinding puts one area into each finding it makes, so there is a last one to look at.
  if (finding.Areas.back() != number) finding.Areas.push_back(number);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += HostText(name);
  }
  return joined;
}

// Host names of a directory that fold alike and name directories, by their
// folded form; computed once per host directory.
const std::map<std::string, std::vector<std::string>>& TwinGroupsOf(BoardCheck& check,
                                                                    FileSystem& fs,
                                                                    const std::string& host) {
  auto found = check.TwinGroups.find(host);
  if (found != check.TwinGroups.end()) return found->second;
  // The empty entry is made before the directory is read, so one that cannot be listed is
  // remembered as having no twins and is not tried again. References into this map stay good while
  // other directories are added.
  std::map<std::string, std::vector<std::string>>& groups = check.TwinGroups[host];
  std::vector<std::string> names;
  if (Failed(ListHostNames(fs, host, names))) return groups;
  std::vector<std::pair<std::string, std::string>> folded;
  for (std::string& name : names)
    if (!IsDotName(name)) folded.emplace_back(AsciiUpper(name), std::move(name));
  // Sorting the pairs puts equal folded forms side by side, with their host names in order within
  // each group.
  std::sort(folded.begin(), folded.end());
  for (size_t i = 0; i < folded.size();) {
    size_t end = i + 1;
    while (end < folded.size() && folded[end].first == folded[i].first) ++end;
    if (end - i > 1) {
      std::vector<std::string> directories;
      for (size_t k = i; k < end; ++k)
        if (StatHostPath(JoinHostPath(host, folded[k].second)).IsDirectory)
          directories.push_back(folded[k].second);
      // Files were dropped from the group above, so this asks again: directories Files and FILES
      // make a group, while a directory Files and a plain file FILES do not.
      if (directories.size() > 1) groups.emplace(folded[i].first, std::move(directories));
    }
    i = end;
  }
  return groups;
}

// Walks a DOS directory component by component and reports every one that
// more than one host directory matches by case.
std::vector<size_t> FindPathTwins(BoardCheck& check, FileSystem& fs, const std::string& dos,
                                  uint32_t position) {
  // Indexes into the findings, not references: the list grows while the path is walked.
  std::vector<size_t> found;
  HostName host = SplitDosName(dos);
  if (!host.DriveMapped) return found;
  std::string prefix;
  if (dos.size() >= 2 && dos[1] == ':') {
    prefix = dos.substr(0, 2) + "\\";
  } else if (!dos.empty() && (dos[0] == '\\' || dos[0] == '/')) {
    prefix = "\\";
  }
  std::string parentHost = host.Start;
  for (const std::string& component : host.Components) {
    std::string next = prefix + component;
    std::string used = HostPathOf(fs, next);
    // These two are steps and not names a directory lists, so they have no twins, but the walk
    // still goes through them.
    if (component != "." && component != "..") {
      const auto& groups = TwinGroupsOf(check, fs, parentHost);
      auto group = groups.find(AsciiUpper(component));
      if (group != groups.end()) {
        // Keyed by host parent and folded name, so C:\FILES\A and C:\FILES\B share one finding for
        // FILES instead of reporting it twice.
        auto key = std::make_pair(parentHost, group->first);
        auto known = check.PathTwinFindings.find(key);
        if (known == check.PathTwinFindings.end()) {
          std::string usedName = HostBaseOf(used);
          AddFinding(check, FindingKind::PathTwins, position,
                     DosText(next, PageAt(check, position)), HostText(used),
                     "host directories " + JoinNames(group->second) + " match it by case; " +
                         HostText(usedName) + " is used");
          known = check.PathTwinFindings.emplace(key, check.Report.Findings.size() - 1).first;
        }
        found.push_back(known->second);
      }
    }
    // Nothing can be listed below a component that is no directory, so the walk ends with what it
    // has found.
    if (!StatHostPath(used).IsDirectory) break;
    parentHost = used;
    prefix = next + "\\";
  }
  return found;
}

// Each DOS path is walked once as spelled; a later area with the same path only adds its number to
// the findings remembered for it. For the area that caused a finding, AddArea sees its number
// there already.
void CheckPathTwins(BoardCheck& check, FileSystem& fs, const std::string& dos,
                    uint32_t position) {
  if (dos.empty()) return;
  auto known = check.PathsChecked.find(dos);
  if (known == check.PathsChecked.end())
    known = check.PathsChecked.emplace(dos, FindPathTwins(check, fs, dos, position)).first;
  for (size_t index : known->second) AddArea(check.Report.Findings[index], check.Selected[position]);
}

void ReportSkipped(BoardCheck& check, FileSystem& fs, uint32_t position, AreaSkipReason reason,
                   const FileArea& area) {
  // Reasons that concern neither the listing nor the download directory are shown against
  // FILECFG.PRO itself.
  std::string dos = check.FileCfgPath;
  LookFor kind = LookFor::File;
  if (reason == AreaSkipReason::ListingMissing || reason == AreaSkipReason::ListingIsDirectory)
    dos = area.ListPath;
  if (reason == AreaSkipReason::DirectoryMissing) {
    dos = area.FilePath;
    kind = LookFor::Directory;
  }
  // As far as the host has it, the rest as written.
  std::string host = dos.empty() ? "" : TraceDosName(fs, dos, kind).HostPath;
  AddFinding(check, FindingKind::Skipped, position, DosText(dos, PageAt(check, position)),
             HostText(host), SkipReasonText(reason));
}

// Appends the folded name to the shared string, then at most one extra text right behind it: the
// size field of a Listed entry or the host spelling of a Found one. Both readers find it at offset
// plus length, so nothing may come between. The caller has limited the name to 255 characters,
// which the one-byte length needs.
void AddListedName(BoardCheck& check, const CatalogueEntry& entry, const std::string& folded) {
  ListedName name;
  name.Text = static_cast<uint32_t>(check.Names.size());
  name.Length = static_cast<uint8_t>(folded.size());
  name.Lookup = entry.Lookup;
  name.Size = entry.Lookup == EntryLookup::Found ? entry.Size : 0;
  name.Directory = check.Current->Directory;
  name.Position = check.CurrentSelected ? static_cast<uint32_t>(check.Current->Position) : kNoIndex;
  check.Names += folded;
  if (entry.Lookup == EntryLookup::Listed) {
    std::string_view field = std::string_view(entry.SizeField).substr(0, UINT8_MAX);
    name.FieldLength = static_cast<uint8_t>(field.size());
    check.Names += field;
  }
  // The equal length is what lets HostSpellingOf cut the host name with the length of the folded
  // one. Small letters need no stored copy, as they can be made from the folded name: for
  // README.TXT, readme.txt is only marked, while ReadMe.Txt is kept.
  if (entry.Lookup == EntryLookup::Found && entry.HostName != folded &&
      entry.HostName.size() == folded.size()) {
    if (entry.HostName == AsciiLower(folded)) {
      name.Spelling = ListedName::Spelling::Lower;
    } else if (AsciiUpper(entry.HostName) == folded) {
      name.Spelling = ListedName::Spelling::Kept;
      check.Names += entry.HostName;
    }
  }
  auto index = static_cast<uint32_t>(check.Listed.size());
  check.Listed.push_back(name);
  // A name without a download directory is compared with no disk, but it stays in Listed and still
  // counts for duplicates.
  if (name.Directory != kNoIndex) check.Directories[name.Directory].Listed.push_back(index);
}

void CheckEntry(BoardCheck& check, const CatalogueEntry& entry) {
  if (entry.Name.size() > UINT8_MAX) return;  // no line holds one
  std::string folded = AsciiUpper(entry.Name);
  // An area that is not selected gives no findings of its own. Its names are only recorded below,
  // so that files it lists are not taken for unlisted.
  if (check.CurrentSelected) {
    auto position = static_cast<uint32_t>(check.Current->Position);
    const std::string& directory = check.Current->HostDirectory;
    // A name from a UTF-8 line is UTF-8 as written.
    auto name = [&] {
      return entry.Utf8 ? HostText(entry.Name) : DosText(entry.Name, PageAt(check, position));
    };
    if (entry.Lookup == EntryLookup::Offline) {
      AddFinding(check, FindingKind::Offline, position, name(),
                 HostText(JoinHostPath(directory, entry.Name), PageAt(check, position)),
                 "listed, not on disk");
    } else if (entry.Lookup == EntryLookup::Found) {
      if (entry.IsDirectory) {
        AddFinding(check, FindingKind::Directory, position, name(),
                   HostText(JoinHostPath(directory, entry.HostName)),
                   "names a directory, not a file; never new");
      } else if (check.OpenArchives) {
        // The description lines are dropped: the file is listed already, so only a broken archive
        // matters here.
        OpenArchive(check, position, name(), JoinHostPath(directory, entry.HostName), {});
      }
      std::string why = WhyNotDosName(entry.HostName);
      if (!why.empty())
        AddFinding(check, FindingKind::NotDos, position, name(),
                   HostText(JoinHostPath(directory, entry.HostName)),
                   "the host name " + HostText(entry.HostName) + " is no DOS name: " + why);
    }
  }
  AddListedName(check, entry, folded);
}

// The unlisted names and the case twins of one download directory, once
// every area that names it has been read.
void CompareDirectory(BoardCheck& check, FileSystem& fs, uint32_t index) {
  // Callers make sure that at least one selected area names the directory, as its first position
  // is used below. The reference stays good because no directory is added during the comparison.
  CheckedDirectory& directory = check.Directories[index];
  directory.Compared = true;
  std::vector<uint32_t> listed;
  listed.swap(directory.Listed);  // not needed after this
  std::vector<std::string> names;
  if (Error error = ListHostNames(fs, directory.HostPath, names); Failed(error)) {
    const CodePage& page = PageAt(check, directory.Selected.front());
    check.Report.Errors.push_back("cannot read the download directory " +
                                  DosText(directory.DosPath, page) + " (" +
                                  HostText(directory.HostPath) + "): " + std::strerror(error.Errno));
    return;
  }
  names.erase(std::remove_if(names.begin(), names.end(), IsDotName), names.end());
  std::sort(names.begin(), names.end());
  // The names listed for it, by hash: only equality matters here.
  std::vector<std::pair<size_t, uint32_t>> hashed;
  hashed.reserve(listed.size());
  for (uint32_t name : listed) hashed.emplace_back(NameHash(FoldedOf(check, check.Listed[name])), name);
  std::sort(hashed.begin(), hashed.end());
  auto isListed = [&](const std::string& fold) {
    size_t hash = NameHash(fold);
    // Index 0 is the lowest there is, so the search lands on the first pair with this hash. The
    // names are then compared as text, because different names can share a hash.
    for (auto at = std::lower_bound(hashed.begin(), hashed.end(), std::make_pair(hash, uint32_t{0}));
         at != hashed.end() && at->first == hash; ++at)
      if (FoldedOf(check, check.Listed[at->second]) == fold) return true;
    return false;
  };
  auto listing = check.ListingFiles.find(directory.Id);
  uint32_t position = directory.Selected.front();
  // Findings for the directory carry all its selected areas, but sort under the first one that was
  // read.
  std::vector<int16_t> areas;
  for (uint32_t other : directory.Selected) areas.push_back(check.Selected[other]);

  std::vector<std::pair<std::string, size_t>> folded;
  folded.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) folded.emplace_back(AsciiUpper(names[i]), i);

  for (const auto& [fold, i] : folded) {
    if (isListed(fold)) continue;
    if (listing != check.ListingFiles.end() && listing->second.count(fold)) continue;
    std::string path = JoinHostPath(directory.HostPath, names[i]);
    // Asked last, so the host is queried only for names that no listing accounts for.
    // Subdirectories and other special entries are not reported as unlisted.
    if (!StatHostPath(path).IsRegular) continue;
    // Only a quoted name can list a name with blanks.
    if (check.Report.QuotedNames && names[i].find(' ') != std::string::npos) {
      AddFinding(check, FindingKind::NeedsQuotes, position, HostText(fold), HostText(path),
                 "on disk, in no listing of its directory; a listing names it as \"" +
                     HostText(names[i]) + "\"")
          .Areas = areas;
      continue;
    }
    std::vector<std::string> description;
    // Must come before the finding below is added: it may append a broken-archive finding itself,
    // and that could leave the reference to the unlisted one dangling.
    if (check.OpenArchives) description = OpenArchive(check, position, HostText(fold), path, areas);
    Finding& unlisted = AddFinding(check, FindingKind::Unlisted, position, HostText(fold),
                                   HostText(path), "on disk, in no listing of its directory");
    unlisted.Areas = areas;
    if (check.OpenArchives) {
      const CodePage& page = PageAt(check, position);
      for (const std::string& line : SuggestedListingLines(fold, description)) {
        if (!unlisted.SuggestedLines.empty()) unlisted.SuggestedLines += '\n';
        unlisted.SuggestedLines += DosText(line, page);
      }
    }
  }

  // Until now the order was that of the host names, which the findings above follow. Sorting by
  // folded form brings the twins together, and a stable sort keeps each group in host name order.
  std::stable_sort(folded.begin(), folded.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < folded.size();) {
    size_t groupEnd = i + 1;
    while (groupEnd < folded.size() && folded[groupEnd].first == folded[i].first) ++groupEnd;
    if (groupEnd - i > 1) {
      std::vector<std::string> group;
      for (size_t k = i; k < groupEnd; ++k) group.push_back(names[folded[k].second]);
      // NoteBoardRecord ends the DOS path with a backslash, so the name can follow at once. The
      // lookup then tells which of the twins DOS names reach.
      std::string reached = HostPathOf(fs, directory.DosPath + folded[i].first);
      AddFinding(check, FindingKind::CaseTwins, position, HostText(folded[i].first),
                 HostText(reached),
                 "host names " + JoinNames(group) + " differ only in case; DOS reaches " +
                     HostText(HostBaseOf(reached)))
          .Areas = areas;
    }
    i = groupEnd;
  }
}

// Needs a group in the order listed, with names of selected areas only, since each position is
// looked up in Selected. Two entries can give "listed 2 times: area 3 1200 bytes, area 7 offline".
void ReportDuplicate(BoardCheck& check, const std::vector<uint32_t>& group,
                     std::vector<Finding>& found) {
  const ListedName& first = check.Listed[group.front()];
  std::string_view fold = FoldedOf(check, first);
  std::string host;
  if (first.Directory != kNoIndex)
    host = JoinHostPath(check.Directories[first.Directory].HostPath, HostSpellingOf(check, first));
  std::string detail = "listed " + std::to_string(group.size()) + " times:";
  // Only found files have a size to compare: a CD-ROM listing's is as typed.
  bool anyOffline = false, sameSize = true;
  const ListedName* firstFound = nullptr;
  size_t foundCount = 0;
  Finding finding;
  finding.Kind = FindingKind::Duplicate;
  finding.Position = first.Position;
  for (uint32_t index : group) {
    const ListedName& name = check.Listed[index];
    int16_t number = check.Selected[name.Position];
    detail += (index == group.front() ? " area " : ", area ") + std::to_string(number);
    if (name.Lookup == EntryLookup::Offline) {
      detail += " offline";
      anyOffline = true;
    } else if (name.Lookup == EntryLookup::Listed) {
      std::string_view field =
          std::string_view(check.Names).substr(name.Text + name.Length, name.FieldLength);
      detail += " listed as " + DosText(field, PageAt(check, name.Position));
    } else {
      detail += " " + std::to_string(name.Size) + " bytes";
      if (!firstFound) firstFound = &name;
      sameSize = sameSize && name.Size == firstFound->Size;
      ++foundCount;
    }
    // The finding starts with no area, hence the test for empty. An area that lists the name twice
    // appears twice in the detail but once here.
    if (finding.Areas.empty() || finding.Areas.back() != number) finding.Areas.push_back(number);
  }
  // One offline entry withholds the verdict, and so does having fewer than two found files. Sizes
  // of 500, 500 and 700 differ, as each is held against the first found.
  if (!anyOffline && foundCount > 1)
    detail += sameSize ? "; the same size, likely the same file" : "; the sizes differ";
  finding.DosName = DosText(fold, PageAt(check, first.Position));
  finding.HostPath = HostText(host);
  finding.Detail = detail;
  found.push_back(std::move(finding));
}

// Names listed more than once over the selected areas. Grouped by hash,
// which only equality needs; the findings are put in name order after.
void CheckDuplicates(BoardCheck& check) {
  std::vector<std::pair<size_t, uint32_t>> hashed;
  hashed.reserve(static_cast<size_t>(std::count_if(
      check.Listed.begin(), check.Listed.end(),
      [](const ListedName& name) { return name.Position != kNoIndex; })));
  for (uint32_t i = 0; i < check.Listed.size(); ++i)
    if (check.Listed[i].Position != kNoIndex)
      hashed.emplace_back(NameHash(FoldedOf(check, check.Listed[i])), i);
  std::sort(hashed.begin(), hashed.end());  // by hash, then in the order listed
  std::vector<Finding> found;
  std::vector<uint32_t> run, group;
  for (size_t i = 0; i < hashed.size();) {
    size_t end = i + 1;
    while (end < hashed.size() && hashed[end].first == hashed[i].first) ++end;
    if (end - i > 1) {
      run.clear();
      for (size_t k = i; k < end; ++k) run.push_back(hashed[k].second);
      // Names that only share their hash part here, each keeping its order.
      while (!run.empty()) {
        std::string_view fold = FoldedOf(check, check.Listed[run.front()]);
        // The first name matches itself, so each round removes at least one and the loop ends.
        // With 4 and 9 alike and 7 different, 4, 7, 9 becomes 4, 9, 7: the group is 4 and 9, and 7
        // is left for the next round.
        auto split = std::stable_partition(run.begin(), run.end(), [&](uint32_t index) {
          return FoldedOf(check, check.Listed[index]) == fold;
        });
        group.assign(run.begin(), split);
        if (group.size() > 1) ReportDuplicate(check, group, found);
        run.erase(run.begin(), split);
      }
    }
    i = end;
  }
  // Sorted apart from the other findings, so that the stable sort in FinishCheck keeps duplicates
  // of one position in name order.
  std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    return a.DosName < b.DosName;
  });
  for (Finding& finding : found) check.Report.Findings.push_back(std::move(finding));
}

}  // namespace

// Run this for all records before events are read: growing Records would leave the Current pointer
// dangling. A number past the end fills the gap with empty records, so number n stays at index n -
// 1.
void NoteBoardRecord(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& stored) {
  if (number < 1) return;
  if (check.Records.size() < static_cast<size_t>(number)) check.Records.resize(static_cast<size_t>(number));
  CheckedRecord& record = check.Records[static_cast<size_t>(number - 1)];
  if (!stored.ListPath.empty()) {
    std::string directory = DosPrefixOf(stored.ListPath);
    std::string_view name = std::string_view(stored.ListPath).substr(directory.size());
    // A listing path without a directory part is looked up in the current directory.
    HostEntryInfo holder = StatHostPath(HostPathOf(fs, directory.empty() ? "." : directory));
    if (holder.IsDirectory && !name.empty())
      check.ListingFiles[{holder.Device, holder.Inode}].insert(AsciiUpper(name));
  }
  if (stored.FilePath.empty()) return;
  std::string dos = AsciiUpper(stored.FilePath);
  if (dos.back() != '\\') dos += '\\';
  record.HostDirectory = HostPathOf(fs, dos);
  HostEntryInfo info = StatHostPath(record.HostDirectory);
  if (!info.IsDirectory) return;
  HostFileId id{info.Device, info.Inode};
  // The index offered is the one the next directory will get, and it is used only if the identity
  // is new. Two paths that lead to the same directory thus end at one index, with the DOS path of
  // the first.
  auto [found, added] = check.DirectoryIndex.emplace(id, static_cast<uint32_t>(check.Directories.size()));
  if (added) {
    CheckedDirectory directory;
    directory.Id = id;
    directory.HostPath = record.HostDirectory;
    directory.DosPath = dos;
    check.Directories.push_back(std::move(directory));
  }
  record.Directory = found->second;
}

void PlanSelection(BoardCheck& check, const std::vector<int16_t>& numbers) {
  for (int16_t number : numbers) {
    if (number < 1 || static_cast<size_t>(number) > check.Records.size()) continue;
    CheckedRecord& record = check.Records[static_cast<size_t>(number - 1)];
    record.Planned = true;
    // Later numbers overwrite earlier ones: with areas 3 and 5 on one directory, 5 stays, and
    // CheckAreaDone waits for it.
    if (record.Directory != kNoIndex) check.Directories[record.Directory].LastPlanned = number;
  }
  for (const CheckedRecord& record : check.Records)
    if (!record.Planned && record.Directory != kNoIndex)
      check.Directories[record.Directory].HasSharing = true;
}

bool NoteSelectedArea(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& area,
                      AreaSkipReason reason, bool expected) {
  if (check.NumberSeen.empty()) check.NumberSeen.assign(65536, false);
  // Moves the whole 16-bit range to 0 through 65535, so numbers below one are also noted once.
  size_t seen = static_cast<size_t>(number + 32768);
  if (check.NumberSeen[seen]) return false;
  check.NumberSeen[seen] = true;
  auto position = static_cast<uint32_t>(check.Selected.size());
  check.Selected.push_back(number);
  check.AreaRead.push_back(false);

  CheckedRecord* record = nullptr;
  if (number >= 1 && static_cast<size_t>(number) <= check.Records.size()) {
    record = &check.Records[static_cast<size_t>(number - 1)];
    record->Position = static_cast<int32_t>(position);
  }
  // The area keeps its list position although nothing is reported, so later positions still match
  // the list.
  if (reason == AreaSkipReason::ReadFailed || (reason == AreaSkipReason::NoRecord && expected))
    return true;
  if (reason != AreaSkipReason::None) ReportSkipped(check, fs, position, reason, area);
  if (reason == AreaSkipReason::NumberBelowOne || reason == AreaSkipReason::NoRecord ||
      reason == AreaSkipReason::EmptyName)
    return true;

  CheckPathTwins(check, fs, area.FilePath, position);
  CheckPathTwins(check, fs, DosPrefixOf(area.ListPath), position);
  if (reason != AreaSkipReason::None || !record) return true;
  // Only areas that passed all checks are added; a directory without one is never compared.
  if (record->Directory != kNoIndex) check.Directories[record->Directory].Selected.push_back(position);
  return true;
}

void CheckEvent(BoardCheck& check, const CatalogueEvent& event) {
  switch (event.Kind) {
    case EventKind::AreaStart: {
      // Cleared first, so each early return below leaves the entries that follow ignored until
      // another area starts.
      check.Current = nullptr;
      int16_t number = event.AreaNumber;
      if (number < 1 || static_cast<size_t>(number) > check.Records.size()) return;
      const CheckedRecord& record = check.Records[static_cast<size_t>(number - 1)];
      if (record.Position >= 0) {
        if (check.AreaRead[static_cast<size_t>(record.Position)]) return;  // listed again
        check.AreaRead[static_cast<size_t>(record.Position)] = true;
        check.CurrentSelected = true;
      } else {
        // An unselected area matters only if a valid selected one shares its directory, so the
        // selected areas must have been noted before.
        if (record.Directory == kNoIndex || check.Directories[record.Directory].Selected.empty()) return;
        check.CurrentSelected = false;
      }
      check.Current = &record;
      return;
    }
    case EventKind::Entry:
      if (check.Current && event.Entry) CheckEntry(check, *event.Entry);
      return;
    case EventKind::AreaEnd: check.Current = nullptr; return;
    case EventKind::FollowingLine:
    case EventKind::OtherLine: return;
  }
}

void CheckAreaDone(BoardCheck& check, FileSystem& fs, int16_t number) {
  if (number < 1 || static_cast<size_t>(number) > check.Records.size()) return;
  uint32_t index = check.Records[static_cast<size_t>(number - 1)].Directory;
  if (index == kNoIndex) return;
  const CheckedDirectory& directory = check.Directories[index];
  // If the last planned area is skipped, this may never hold; FinishCheck then compares the
  // directory.
  if (directory.Compared || directory.HasSharing || directory.LastPlanned != number ||
      directory.Selected.empty())
    return;
  CompareDirectory(check, fs, index);
}

std::vector<int16_t> SharingAreas(const BoardCheck& check) {
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < check.Records.size(); ++i) {
    const CheckedRecord& record = check.Records[i];
    if (record.Position >= 0 || record.Directory == kNoIndex) continue;
    const CheckedDirectory& directory = check.Directories[record.Directory];
    if (directory.Selected.empty() || directory.Compared) continue;
    numbers.push_back(static_cast<int16_t>(i + 1));
  }
  return numbers;
}

// Call it once, after the events of the sharing areas: the report is moved out at the end.
CheckReport FinishCheck(BoardCheck& check, FileSystem& fs) {
  for (uint32_t index = 0; index < check.Directories.size(); ++index) {
    const CheckedDirectory& directory = check.Directories[index];
    if (directory.Selected.empty() || directory.Compared) continue;
    CompareDirectory(check, fs, index);
    ReleaseAreaDirectories(fs.Cache);
  }
  CheckDuplicates(check);

  std::vector<Finding>& findings = check.Report.Findings;
  // Orders by list position, then by kind; ties stay in the order added. The finding indexes
  // remembered for path twins no longer fit after this, so no area may be noted afterwards.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.Position != b.Position) return a.Position < b.Position;
    return a.Kind < b.Kind;
  });
  for (const Finding& finding : findings) ++check.Report.Counts[static_cast<size_t>(finding.Kind)];
  return std::move(check.Report);
}
