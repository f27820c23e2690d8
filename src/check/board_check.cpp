#include "check/board_check.h"

#include <algorithm>
#include <cstring>

#include "check/dos_names.h"
#include "check/report_text.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/host_listing.h"
#include "platform/lookup_trace.h"
#include "util/text.h"

namespace {

std::string_view LastHostComponent(std::string_view hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

bool IsDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

size_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }


// The directory part of a DOS file name, its separator included.
std::string DosDirectoryOf(const std::string& dosName) {
  size_t separator = dosName.find_last_of("\\/:");
  return separator == std::string::npos ? "" : dosName.substr(0, separator + 1);
}

std::string_view FoldedOf(const BoardCheck& check, const ListedName& name) {
  return std::string_view(check.names).substr(name.text, name.length);
}

std::string HostSpellingOf(const BoardCheck& check, const ListedName& name) {
  switch (name.spelling) {
    case ListedName::Spelling::AsFolded: break;
    case ListedName::Spelling::Lower: return AsciiLower(FoldedOf(check, name));
    case ListedName::Spelling::Kept: return check.names.substr(name.text + name.length, name.length);
  }
  return std::string(FoldedOf(check, name));
}

Finding& AddFinding(BoardCheck& check, FindingKind kind, uint32_t position, std::string dosName,
                    std::string hostPath, std::string detail) {
  Finding finding;
  finding.kind = kind;
  finding.position = position;
  finding.areas.push_back(check.selected[position]);
  finding.dosName = std::move(dosName);
  finding.hostPath = std::move(hostPath);
  finding.detail = std::move(detail);
  check.report.findings.push_back(std::move(finding));
  return check.report.findings.back();
}

// Areas come in list order, so a repeat can only be the last one.
void AddArea(Finding& finding, int16_t number) {
  if (finding.areas.back() != number) finding.areas.push_back(number);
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
  auto found = check.twinGroups.find(host);
  if (found != check.twinGroups.end()) return found->second;
  std::map<std::string, std::vector<std::string>>& groups = check.twinGroups[host];
  std::vector<std::string> names;
  int errorNumber = 0;
  if (ListHostNames(fs, host, names, errorNumber) != kDosOk) return groups;
  std::vector<std::pair<std::string, std::string>> folded;
  for (std::string& name : names)
    if (!IsDotName(name)) folded.emplace_back(AsciiUpper(name), std::move(name));
  std::sort(folded.begin(), folded.end());
  for (size_t i = 0; i < folded.size();) {
    size_t end = i + 1;
    while (end < folded.size() && folded[end].first == folded[i].first) ++end;
    if (end - i > 1) {
      std::vector<std::string> directories;
      for (size_t k = i; k < end; ++k)
        if (StatHostPath(JoinHostPath(host, folded[k].second)).isDirectory)
          directories.push_back(folded[k].second);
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
  std::vector<size_t> found;
  HostName host = SplitDosName(dos);
  if (!host.driveMapped) return found;
  std::string prefix;
  if (dos.size() >= 2 && dos[1] == ':') {
    prefix = dos.substr(0, 2) + "\\";
  } else if (!dos.empty() && (dos[0] == '\\' || dos[0] == '/')) {
    prefix = "\\";
  }
  std::string parentHost = host.start;
  for (const std::string& component : host.components) {
    std::string next = prefix + component;
    std::string used = HostPathOf(fs, next);
    if (component != "." && component != "..") {
      const auto& groups = TwinGroupsOf(check, fs, parentHost);
      auto group = groups.find(AsciiUpper(component));
      if (group != groups.end()) {
        auto key = std::make_pair(parentHost, group->first);
        auto known = check.pathTwinFindings.find(key);
        if (known == check.pathTwinFindings.end()) {
          std::string usedName(LastHostComponent(used));
          AddFinding(check, FindingKind::PathTwins, position, DosText(next), HostText(used),
                     "host directories " + JoinNames(group->second) + " match it by case; " +
                         HostText(usedName) + " is used");
          known = check.pathTwinFindings.emplace(key, check.report.findings.size() - 1).first;
        }
        found.push_back(known->second);
      }
    }
    if (!StatHostPath(used).isDirectory) break;
    parentHost = used;
    prefix = next + "\\";
  }
  return found;
}

void CheckPathTwins(BoardCheck& check, FileSystem& fs, const std::string& dos,
                    uint32_t position) {
  if (dos.empty()) return;
  auto known = check.pathsChecked.find(dos);
  if (known == check.pathsChecked.end())
    known = check.pathsChecked.emplace(dos, FindPathTwins(check, fs, dos, position)).first;
  for (size_t index : known->second) AddArea(check.report.findings[index], check.selected[position]);
}

void ReportSkipped(BoardCheck& check, FileSystem& fs, uint32_t position, AreaSkipReason reason,
                   const FileArea& area) {
  std::string dos = check.fileCfgPath;
  LookFor kind = LookFor::File;
  if (reason == AreaSkipReason::ListingMissing) dos = area.ListPath;
  if (reason == AreaSkipReason::DirectoryMissing) {
    dos = area.FilePath;
    kind = LookFor::Directory;
  }
  // As far as the host has it, the rest as written.
  std::string host = dos.empty() ? "" : TraceDosName(fs, dos, kind).hostPath;
  AddFinding(check, FindingKind::Skipped, position, DosText(dos), HostText(host),
             SkipReasonText(reason));
}

void AddListedName(BoardCheck& check, const CatalogueEntry& entry, const std::string& folded) {
  ListedName name;
  name.text = static_cast<uint32_t>(check.names.size());
  name.length = static_cast<uint8_t>(folded.size());
  name.lookup = entry.Lookup;
  name.size = entry.Lookup == EntryLookup::Offline ? 0 : entry.Size;
  name.directory = check.current->directory;
  name.position = check.currentSelected ? static_cast<uint32_t>(check.current->position) : kNoIndex;
  check.names += folded;
  if (entry.Lookup == EntryLookup::Found && entry.HostName != folded &&
      entry.HostName.size() == folded.size()) {
    if (entry.HostName == AsciiLower(folded)) {
      name.spelling = ListedName::Spelling::Lower;
    } else if (AsciiUpper(entry.HostName) == folded) {
      name.spelling = ListedName::Spelling::Kept;
      check.names += entry.HostName;
    }
  }
  auto index = static_cast<uint32_t>(check.listed.size());
  check.listed.push_back(name);
  if (name.directory != kNoIndex) check.directories[name.directory].listed.push_back(index);
}

void CheckEntry(BoardCheck& check, const CatalogueEntry& entry) {
  if (entry.Name.size() > UINT8_MAX) return;  // no line holds one
  std::string folded = AsciiUpper(entry.Name);
  if (check.currentSelected) {
    auto position = static_cast<uint32_t>(check.current->position);
    const std::string& directory = check.current->hostDirectory;
    if (entry.Lookup == EntryLookup::Offline) {
      AddFinding(check, FindingKind::Offline, position, DosText(entry.Name),
                 HostText(JoinHostPath(directory, entry.Name)), "listed, not on disk");
    } else if (entry.Lookup == EntryLookup::Found) {
      std::string why = WhyNotDosName(entry.HostName);
      if (!why.empty())
        AddFinding(check, FindingKind::NotDos, position, DosText(entry.Name),
                   HostText(JoinHostPath(directory, entry.HostName)),
                   "the host name " + HostText(entry.HostName) + " is no DOS name: " + why);
    }
  }
  AddListedName(check, entry, folded);
}

// The unlisted names and the case twins of one download directory, once
// every area that names it has been read.
void CompareDirectory(BoardCheck& check, FileSystem& fs, uint32_t index) {
  CheckedDirectory& directory = check.directories[index];
  directory.compared = true;
  std::vector<uint32_t> listed;
  listed.swap(directory.listed);  // not needed after this
  std::vector<std::string> names;
  int errorNumber = 0;
  if (ListHostNames(fs, directory.hostPath, names, errorNumber) != kDosOk) {
    check.report.errors.push_back("cannot read the download directory " +
                                  DosText(directory.dosPath) + " (" +
                                  HostText(directory.hostPath) + "): " + std::strerror(errorNumber));
    return;
  }
  names.erase(std::remove_if(names.begin(), names.end(), IsDotName), names.end());
  std::sort(names.begin(), names.end());
  // The names listed for it, by hash: only equality matters here.
  std::vector<std::pair<size_t, uint32_t>> hashed;
  hashed.reserve(listed.size());
  for (uint32_t name : listed) hashed.emplace_back(NameHash(FoldedOf(check, check.listed[name])), name);
  std::sort(hashed.begin(), hashed.end());
  auto isListed = [&](const std::string& fold) {
    size_t hash = NameHash(fold);
    for (auto at = std::lower_bound(hashed.begin(), hashed.end(), std::make_pair(hash, uint32_t{0}));
         at != hashed.end() && at->first == hash; ++at)
      if (FoldedOf(check, check.listed[at->second]) == fold) return true;
    return false;
  };
  auto listing = check.listingFiles.find(directory.id);
  uint32_t position = directory.selected.front();
  std::vector<int16_t> areas;
  for (uint32_t other : directory.selected) areas.push_back(check.selected[other]);

  std::vector<std::pair<std::string, size_t>> folded;
  folded.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) folded.emplace_back(AsciiUpper(names[i]), i);

  for (const auto& [fold, i] : folded) {
    if (isListed(fold)) continue;
    if (listing != check.listingFiles.end() && listing->second.count(fold)) continue;
    std::string path = JoinHostPath(directory.hostPath, names[i]);
    if (!StatHostPath(path).isRegular) continue;
    AddFinding(check, FindingKind::Unlisted, position, DosText(fold), HostText(path),
               "on disk, in no listing of its directory")
        .areas = areas;
  }

  std::stable_sort(folded.begin(), folded.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < folded.size();) {
    size_t groupEnd = i + 1;
    while (groupEnd < folded.size() && folded[groupEnd].first == folded[i].first) ++groupEnd;
    if (groupEnd - i > 1) {
      std::vector<std::string> group;
      for (size_t k = i; k < groupEnd; ++k) group.push_back(names[folded[k].second]);
      std::string reached = HostPathOf(fs, directory.dosPath + folded[i].first);
      AddFinding(check, FindingKind::CaseTwins, position, DosText(folded[i].first),
                 HostText(reached),
                 "host names " + JoinNames(group) + " differ only in case; DOS reaches " +
                     HostText(LastHostComponent(reached)))
          .areas = areas;
    }
    i = groupEnd;
  }
}

void ReportDuplicate(BoardCheck& check, const std::vector<uint32_t>& group,
                     std::vector<Finding>& found) {
  const ListedName& first = check.listed[group.front()];
  std::string_view fold = FoldedOf(check, first);
  std::string host;
  if (first.directory != kNoIndex)
    host = JoinHostPath(check.directories[first.directory].hostPath, HostSpellingOf(check, first));
  std::string detail = "listed " + std::to_string(group.size()) + " times:";
  bool allSized = true, sameSize = true;
  Finding finding;
  finding.kind = FindingKind::Duplicate;
  finding.position = first.position;
  for (uint32_t index : group) {
    const ListedName& name = check.listed[index];
    int16_t number = check.selected[name.position];
    detail += (index == group.front() ? " area " : ", area ") + std::to_string(number);
    if (name.lookup == EntryLookup::Offline) {
      detail += " offline";
      allSized = false;
    } else {
      detail += " " + std::to_string(name.size) + " bytes";
      sameSize = sameSize && name.size == first.size;
    }
    if (finding.areas.empty() || finding.areas.back() != number) finding.areas.push_back(number);
  }
  if (allSized) detail += sameSize ? "; the same size, likely the same file" : "; the sizes differ";
  finding.dosName = DosText(fold);
  finding.hostPath = HostText(host);
  finding.detail = detail;
  found.push_back(std::move(finding));
}

// Names listed more than once over the selected areas. Grouped by hash,
// which only equality needs; the findings are put in name order after.
void CheckDuplicates(BoardCheck& check) {
  std::vector<std::pair<size_t, uint32_t>> hashed;
  hashed.reserve(static_cast<size_t>(std::count_if(
      check.listed.begin(), check.listed.end(),
      [](const ListedName& name) { return name.position != kNoIndex; })));
  for (uint32_t i = 0; i < check.listed.size(); ++i)
    if (check.listed[i].position != kNoIndex)
      hashed.emplace_back(NameHash(FoldedOf(check, check.listed[i])), i);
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
        std::string_view fold = FoldedOf(check, check.listed[run.front()]);
        auto split = std::stable_partition(run.begin(), run.end(), [&](uint32_t index) {
          return FoldedOf(check, check.listed[index]) == fold;
        });
        group.assign(run.begin(), split);
        if (group.size() > 1) ReportDuplicate(check, group, found);
        run.erase(run.begin(), split);
      }
    }
    i = end;
  }
  std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    return a.dosName < b.dosName;
  });
  for (Finding& finding : found) check.report.findings.push_back(std::move(finding));
}

}  // namespace

void NoteBoardRecord(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& stored) {
  if (number < 1) return;
  if (check.records.size() < static_cast<size_t>(number)) check.records.resize(static_cast<size_t>(number));
  CheckedRecord& record = check.records[static_cast<size_t>(number - 1)];
  if (!stored.ListPath.empty()) {
    std::string directory = DosDirectoryOf(stored.ListPath);
    std::string_view name = std::string_view(stored.ListPath).substr(directory.size());
    HostEntryInfo holder = StatHostPath(HostPathOf(fs, directory.empty() ? "." : directory));
    if (holder.isDirectory && !name.empty())
      check.listingFiles[{holder.device, holder.inode}].insert(AsciiUpper(name));
  }
  if (stored.FilePath.empty()) return;
  std::string dos = UpperText(stored.FilePath);
  if (dos.back() != '\\') dos += '\\';
  record.hostDirectory = HostPathOf(fs, dos);
  HostEntryInfo info = StatHostPath(record.hostDirectory);
  if (!info.isDirectory) return;
  HostFileId id{info.device, info.inode};
  auto [found, added] = check.directoryIndex.emplace(id, static_cast<uint32_t>(check.directories.size()));
  if (added) {
    CheckedDirectory directory;
    directory.id = id;
    directory.hostPath = record.hostDirectory;
    directory.dosPath = dos;
    check.directories.push_back(std::move(directory));
  }
  record.directory = found->second;
}

void PlanSelection(BoardCheck& check, const std::vector<int16_t>& numbers) {
  for (int16_t number : numbers) {
    if (number < 1 || static_cast<size_t>(number) > check.records.size()) continue;
    CheckedRecord& record = check.records[static_cast<size_t>(number - 1)];
    record.planned = true;
    if (record.directory != kNoIndex) check.directories[record.directory].lastPlanned = number;
  }
  for (const CheckedRecord& record : check.records)
    if (!record.planned && record.directory != kNoIndex)
      check.directories[record.directory].hasSharing = true;
}

bool NoteSelectedArea(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& area,
                      AreaSkipReason reason, bool expected) {
  if (check.numberSeen.empty()) check.numberSeen.assign(65536, false);
  size_t seen = static_cast<size_t>(number + 32768);
  if (check.numberSeen[seen]) return false;
  check.numberSeen[seen] = true;
  auto position = static_cast<uint32_t>(check.selected.size());
  check.selected.push_back(number);
  check.areaRead.push_back(false);

  CheckedRecord* record = nullptr;
  if (number >= 1 && static_cast<size_t>(number) <= check.records.size()) {
    record = &check.records[static_cast<size_t>(number - 1)];
    record->position = static_cast<int32_t>(position);
  }
  if (reason == AreaSkipReason::ReadFailed || (reason == AreaSkipReason::NoRecord && expected))
    return true;
  if (reason != AreaSkipReason::None) ReportSkipped(check, fs, position, reason, area);
  if (reason == AreaSkipReason::NumberBelowOne || reason == AreaSkipReason::NoRecord ||
      reason == AreaSkipReason::EmptyName)
    return true;

  CheckPathTwins(check, fs, area.FilePath, position);
  CheckPathTwins(check, fs, DosDirectoryOf(area.ListPath), position);
  if (reason != AreaSkipReason::None || !record) return true;
  if (record->directory != kNoIndex) check.directories[record->directory].selected.push_back(position);
  return true;
}

void CheckEvent(BoardCheck& check, const CatalogueEvent& event) {
  switch (event.Kind) {
    case EventKind::AreaStart: {
      check.current = nullptr;
      int16_t number = event.AreaNumber;
      if (number < 1 || static_cast<size_t>(number) > check.records.size()) return;
      const CheckedRecord& record = check.records[static_cast<size_t>(number - 1)];
      if (record.position >= 0) {
        if (check.areaRead[static_cast<size_t>(record.position)]) return;  // listed again
        check.areaRead[static_cast<size_t>(record.position)] = true;
        check.currentSelected = true;
      } else {
        if (record.directory == kNoIndex || check.directories[record.directory].selected.empty()) return;
        check.currentSelected = false;
      }
      check.current = &record;
      return;
    }
    case EventKind::Entry:
      if (check.current && event.Entry) CheckEntry(check, *event.Entry);
      return;
    case EventKind::AreaEnd: check.current = nullptr; return;
    case EventKind::FollowingLine:
    case EventKind::OtherLine: return;
  }
}

void CheckAreaDone(BoardCheck& check, FileSystem& fs, int16_t number) {
  if (number < 1 || static_cast<size_t>(number) > check.records.size()) return;
  uint32_t index = check.records[static_cast<size_t>(number - 1)].directory;
  if (index == kNoIndex) return;
  const CheckedDirectory& directory = check.directories[index];
  if (directory.compared || directory.hasSharing || directory.lastPlanned != number ||
      directory.selected.empty())
    return;
  CompareDirectory(check, fs, index);
}

std::vector<int16_t> SharingAreas(const BoardCheck& check) {
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < check.records.size(); ++i) {
    const CheckedRecord& record = check.records[i];
    if (record.position >= 0 || record.directory == kNoIndex) continue;
    const CheckedDirectory& directory = check.directories[record.directory];
    if (directory.selected.empty() || directory.compared) continue;
    numbers.push_back(static_cast<int16_t>(i + 1));
  }
  return numbers;
}

CheckReport FinishCheck(BoardCheck& check, FileSystem& fs) {
  for (uint32_t index = 0; index < check.directories.size(); ++index) {
    const CheckedDirectory& directory = check.directories[index];
    if (directory.selected.empty() || directory.compared) continue;
    CompareDirectory(check, fs, index);
    ReleaseAreaDirectories(fs.cache);
  }
  CheckDuplicates(check);

  std::vector<Finding>& findings = check.report.findings;
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.position != b.position) return a.position < b.position;
    return a.kind < b.kind;
  });
  for (const Finding& finding : findings) ++check.report.counts[static_cast<size_t>(finding.kind)];
  return std::move(check.report);
}
