#pragma once
// Reading TFILE.CFG into the settings and the area list.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/area_list.h"
#include "config/list_settings.h"
#include "platform/clock.h"
#include "platform/file_system.h"

// The widest COUNTER_LENGTH that leaves a description column to wrap into.
constexpr uint8_t kWidestCounter = 51;

enum class KeywordKind {
  AllFiles, NewFiles, Header, Footer, StripLeadingSpaces, NewDays, ProboardPath,
  AllFilesZip, NewFilesZip,
  CdromRaCompatible, CounterLength, Include, Exclude, Utf8AllFiles, Utf8NewFiles, HtmlDir,
  JsonCatalogue, IndentedContinuations, BoardName, DownloadUrl, SiteUrl, CdromDateOrder, AtomFeed,
  SiteSearch, PageRows, QuotedNames, WholeLines, CodePage, Utf8Text, DizDescriptions, None,
};

struct ConfigurationKeyword {
  std::string_view Word;
  KeywordKind Keyword;
  // Only before a blank or the line's end: the keyword begins with an older
  // one, which takes every other line that begins so.
  bool BlankAfter = false;
};

// Every keyword TFILE.CFG knows, the one list: --help and the manual name
// each of them.
std::span<const ConfigurationKeyword> ConfigurationKeywords();

struct ConfigurationReport {
  // Lines the file holds that are read otherwise than they seem to say
  // ("TFILE.CFG line 3: NEWDAYS \"7 days\": not a number; read as 0").
  std::vector<std::string> Warnings;
  // With a start-up code: what was looked for and why it was not found.
  std::string LookedFor;
  // Whether a name looked for there is relative, so taken from the current
  // directory (not from the configuration file's).
  bool RelativeName = false;
};

// A DOS name without a drive or a leading "\\" (or "/"): the current
// directory's.
bool IsRelativeDosName(std::string_view name);

// Start-up codes: 0 none; 1 ProBoard directory not found; 2 FILECFG.PRO not
// found; 3 no area included; 4 a CODEPAGE the system does not know (only
// when nothing else is wrong). 1 and 2 are reported in preference to 3.
constexpr int16_t kUnknownCodePage = 4;
ConfigurationReport ReadConfiguration(ListSettings& settings, AreaList& areas, FileSystem& fs,
                                      const ClockReading& today, int16_t& startupError);
