#include "check/board_check.h"

#include <algorithm>
#include <cstring>

#include "check/dos_names.h"
#include "check/report_text.h"
#include "config/area_list.h"
#include "platform/dos_path.h"
#include "platform/host_listing.h"
#include "util/text.h"

namespace {


std::string_view LastHostComponent(std::string_view hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

bool IsDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

std::string_view FoldedOf(const BoardCheck& check, const ListedName& name) {
  return std::string_view(check.names).substr(name.text, name.length);
}

std::string HostNameOf(const BoardCheck& check, const ListedName& name) {
  if (name.hostLength == 0) return std::string(FoldedOf(check, name));
  return check.names.substr(name.text + name.length, name.hostLength);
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

void AddArea(Finding& finding, int16_t number) {
  if (std::find(finding.areas.begin(), finding.areas.end(), number) == finding.areas.end())
    finding.areas.push_back(number);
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
    if (!IsDotName(name)) folded.emplace_back(FoldName(name), std::move(name));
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
      auto group = groups.find(FoldName(component));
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

// The directory part of a DOS file name, its separator included.
std::string DosDirectoryOf(const std::string& dosName) {
  size_t separator = dosName.find_last_of("\\/:");
  return separator == std::string::npos ? "" : dosName.substr(0, separator + 1);
}

void ReportSkipped(BoardCheck& check, FileSystem& fs, uint32_t position, AreaSkipReason reason,
                   const CheckedRecord* record) {
  std::string dos = check.fileCfgPath;
  if (reason == AreaSkipReason::ListingMissing) dos = record->listPath;
  if (reason == AreaSkipReason::DirectoryMissing) dos = record->filePath;
  std::string host = dos.empty() ? "" : HostPathOf(fs, dos);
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
  if (entry.Lookup == EntryLookup::Found) {
    std::string_view host = entry.HostName;
    if (host != folded && host.size() <= UINT8_MAX) {
      name.hostLength = static_cast<uint8_t>(host.size());
      check.names += host;
    }
  }
  check.listed.push_back(name);
}

void CheckEntry(BoardCheck& check, const CatalogueEntry& entry) {
  if (entry.Name.size() > UINT8_MAX) return;  // no line holds one
  std::string folded = FoldName(entry.Name);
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

// The unlisted names and the case twins of one download directory.
void CheckDirectoryNames(BoardCheck& check, FileSystem& fs, const CheckedDirectory& directory,
                         uint32_t directoryIndex, const std::vector<uint32_t>& byDirectory) {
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
  uint32_t position = directory.selected.front();
  auto addAreas = [&](Finding& finding) {
    for (uint32_t other : directory.selected) AddArea(finding, check.selected[other]);
  };

  // The names listed for this directory, in folded order.
  auto lessDirectory = [&](uint32_t index, uint32_t value) { return check.listed[index].directory < value; };
  auto begin = std::lower_bound(byDirectory.begin(), byDirectory.end(), directoryIndex, lessDirectory);
  auto end = begin;
  while (end != byDirectory.end() && check.listed[*end].directory == directoryIndex) ++end;

  std::vector<std::pair<std::string, size_t>> folded;
  folded.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) folded.emplace_back(FoldName(names[i]), i);

  for (const auto& [fold, i] : folded) {
    auto at = std::lower_bound(begin, end, fold, [&](uint32_t index, const std::string& value) {
      return FoldedOf(check, check.listed[index]) < value;
    });
    bool named = at != end && FoldedOf(check, check.listed[*at]) == fold;
    if (named) continue;
    std::string path = JoinHostPath(directory.hostPath, names[i]);
    HostEntryInfo info = StatHostPath(path);
    if (!info.isRegular || check.listingFiles.count({info.device, info.inode})) continue;
    addAreas(AddFinding(check, FindingKind::Unlisted, position, DosText(fold), HostText(path),
                        "on disk, in no listing of its directory"));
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
      addAreas(AddFinding(check, FindingKind::CaseTwins, position, DosText(folded[i].first),
                          HostText(reached),
                          "host names " + JoinNames(group) + " differ only in case; DOS reaches " +
                              HostText(LastHostComponent(reached))));
    }
    i = groupEnd;
  }
}

void CheckDuplicates(BoardCheck& check) {
  std::vector<uint32_t> bySelectedName;
  for (uint32_t i = 0; i < check.listed.size(); ++i)
    if (check.listed[i].position != kNoIndex) bySelectedName.push_back(i);
  std::stable_sort(bySelectedName.begin(), bySelectedName.end(), [&](uint32_t a, uint32_t b) {
    return FoldedOf(check, check.listed[a]) < FoldedOf(check, check.listed[b]);
  });
  for (size_t i = 0; i < bySelectedName.size();) {
    std::string_view fold = FoldedOf(check, check.listed[bySelectedName[i]]);
    size_t end = i + 1;
    while (end < bySelectedName.size() && FoldedOf(check, check.listed[bySelectedName[end]]) == fold)
      ++end;
    if (end - i > 1) {
      const ListedName& first = check.listed[bySelectedName[i]];
      std::string host;
      if (first.directory != kNoIndex)
        host = JoinHostPath(check.directories[first.directory].hostPath, HostNameOf(check, first));
      std::string detail = "listed " + std::to_string(end - i) + " times:";
      bool allSized = true, sameSize = true;
      std::vector<int16_t> areas;
      for (size_t k = i; k < end; ++k) {
        const ListedName& name = check.listed[bySelectedName[k]];
        int16_t number = check.selected[name.position];
        detail += (k == i ? " area " : ", area ") + std::to_string(number);
        if (name.lookup == EntryLookup::Offline) {
          detail += " offline";
          allSized = false;
        } else {
          detail += " " + std::to_string(name.size) + " bytes";
          sameSize = sameSize && name.size == first.size;
        }
        if (std::find(areas.begin(), areas.end(), number) == areas.end()) areas.push_back(number);
      }
      if (allSized) detail += sameSize ? "; the same size, likely the same file" : "; the sizes differ";
      Finding& finding = AddFinding(check, FindingKind::Duplicate, first.position,
                                    DosText(fold), HostText(host), detail);
      finding.areas = areas;
    }
    i = end;
  }
}

}  // namespace

void NoteBoardRecord(BoardCheck& check, FileSystem& fs, int16_t number, const FileArea& area,
                     AreaSkipReason reason) {
  if (number < 1) return;
  if (check.records.size() < static_cast<size_t>(number)) check.records.resize(static_cast<size_t>(number));
  CheckedRecord& record = check.records[static_cast<size_t>(number - 1)];
  record.reason = reason;
  record.filePath = area.FilePath;
  record.listPath = area.ListPath;
  if (!area.ListPath.empty()) {
    HostEntryInfo listing = StatHostPath(HostPathOf(fs, area.ListPath));
    if (listing.isRegular) check.listingFiles.insert({listing.device, listing.inode});
  }
  if (reason != AreaSkipReason::None) return;
  std::string host = HostPathOf(fs, area.FilePath);
  record.hostDirectory = host;
  HostEntryInfo directory = StatHostPath(host);
  if (!directory.isDirectory) return;
  auto [found, added] = check.directoryIndex.emplace(HostFileId{directory.device, directory.inode},
                                                     static_cast<uint32_t>(check.directories.size()));
  if (added) {
    CheckedDirectory entry;
    entry.hostPath = host;
    entry.dosPath = area.FilePath;
    check.directories.push_back(std::move(entry));
  }
  record.directory = found->second;
}

void NoteSelectedArea(BoardCheck& check, FileSystem& fs, int16_t number) {
  if (check.numberSeen.empty()) check.numberSeen.assign(65536, false);
  size_t seen = static_cast<size_t>(number + 32768);
  if (check.numberSeen[seen]) return;
  check.numberSeen[seen] = true;
  auto position = static_cast<uint32_t>(check.selected.size());
  check.selected.push_back(number);
  check.areaRead.push_back(false);

  CheckedRecord* record = nullptr;
  AreaSkipReason reason = AreaSkipReason::NoRecord;
  if (number < 1) {
    reason = AreaSkipReason::NumberBelowOne;
  } else if (static_cast<size_t>(number) <= check.records.size()) {
    record = &check.records[static_cast<size_t>(number - 1)];
    record->position = static_cast<int32_t>(position);
    reason = record->reason;
  }
  if (reason == AreaSkipReason::NoRecord && check.includesAll && number <= kIncludeAllLast) return;
  if (reason != AreaSkipReason::None) ReportSkipped(check, fs, position, reason, record);
  if (!record || reason == AreaSkipReason::EmptyName || reason == AreaSkipReason::NoRecord) return;

  CheckPathTwins(check, fs, record->filePath, position);
  CheckPathTwins(check, fs, DosDirectoryOf(record->listPath), position);
  if (reason != AreaSkipReason::None) return;
  if (record->directory != kNoIndex) check.directories[record->directory].selected.push_back(position);
  std::string listing = HostPathOf(fs, record->listPath);
  std::string problem = HostReadProblem(listing);
  if (!problem.empty())
    check.report.errors.push_back("cannot read the listing file " + DosText(record->listPath) +
                                  " (" + HostText(listing) + "): " + problem);
}

std::vector<int16_t> SharingAreas(const BoardCheck& check) {
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < check.records.size(); ++i) {
    const CheckedRecord& record = check.records[i];
    if (record.position >= 0 || record.directory == kNoIndex) continue;
    if (check.directories[record.directory].selected.empty()) continue;
    numbers.push_back(static_cast<int16_t>(i + 1));
  }
  return numbers;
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

CheckReport FinishCheck(BoardCheck& check, FileSystem& fs) {
  // Unlisted names and case twins, directory by directory, each read once.
  std::vector<uint32_t> byDirectory;
  for (uint32_t i = 0; i < check.listed.size(); ++i)
    if (check.listed[i].directory != kNoIndex) byDirectory.push_back(i);
  std::sort(byDirectory.begin(), byDirectory.end(), [&](uint32_t a, uint32_t b) {
    const ListedName &x = check.listed[a], &y = check.listed[b];
    if (x.directory != y.directory) return x.directory < y.directory;
    return FoldedOf(check, x) < FoldedOf(check, y);
  });
  for (uint32_t d = 0; d < check.directories.size(); ++d) {
    if (check.directories[d].selected.empty()) continue;
    CheckDirectoryNames(check, fs, check.directories[d], d, byDirectory);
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
