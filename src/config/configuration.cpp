#include "config/configuration.h"

#include <string>
#include <string_view>

#include "config/newer_than.h"
#include "platform/environment.h"
#include "platform/text_reader.h"
#include "util/path_checks.h"
#include "util/text.h"

namespace {

enum class Keyword {
  AllFiles, NewFiles, Header, Footer, StripLeadingSpaces, NewDays, ProboardPath,
  CdromRaCompatible, CounterLength, Include, Exclude, None,
};

struct KeywordSpelling {
  std::string_view word;
  Keyword keyword;
};

// No keyword begins with another, so a line matches at most one.
constexpr KeywordSpelling kKeywords[] = {
    {"ALLFILES", Keyword::AllFiles},
    {"NEWFILES", Keyword::NewFiles},
    {"HEADER", Keyword::Header},
    {"FOOTER", Keyword::Footer},
    {"STRIP_LEADING_SPACES", Keyword::StripLeadingSpaces},
    {"NEWDAYS", Keyword::NewDays},
    {"PROBOARD_PATH", Keyword::ProboardPath},
    {"CDROM_RA_COMPATIBLE", Keyword::CdromRaCompatible},
    {"COUNTER_LENGTH", Keyword::CounterLength},
    {"INCLUDE", Keyword::Include},
    {"EXCLUDE", Keyword::Exclude},
};

Keyword MatchKeyword(std::string_view line, std::string_view& value) {
  for (const KeywordSpelling& spelling : kKeywords) {
    if (UpperText(line.substr(0, spelling.word.size())) == spelling.word) {
      value = line.substr(std::min(line.size(), spelling.word.size()));
      return spelling.keyword;
    }
  }
  return Keyword::None;
}

// Kept whole: a name cut to 80 characters would name another file.
std::string TextValue(std::string_view value) { return TrimSpaces(UpperText(value)); }

uint8_t NumberValue(std::string_view value) {
  return static_cast<uint8_t>(ParseNumber(TrimSpaces(value)));
}

void ApplyLine(ListSettings& settings, AreaList& areas, std::string_view line, bool& included) {
  std::string_view value;
  switch (MatchKeyword(line, value)) {
    case Keyword::AllFiles: settings.AllFilesName = TextValue(value); break;
    case Keyword::NewFiles: settings.NewFilesName = TextValue(value); break;
    case Keyword::Header: settings.HeaderName = TextValue(value); break;
    case Keyword::Footer: settings.FooterName = TextValue(value); break;
    case Keyword::StripLeadingSpaces: settings.StripLeadingSpaces = true; break;
    case Keyword::NewDays: settings.NewDays = NumberValue(value); break;
    // Kept whole, like the full path made from it: cut, it could name another directory.
    case Keyword::ProboardPath: settings.FileCfgPath = TrimSpaces(UpperText(value)); break;
    case Keyword::CdromRaCompatible: settings.CdRomRaCompatible = true; break;
    case Keyword::CounterLength: settings.CounterLength = NumberValue(value); break;
    case Keyword::Include:
      included = true;
      IncludeAreas(areas, TrimSpaces(value));
      break;
    case Keyword::Exclude: ExcludeAreas(areas, TrimSpaces(value)); break;
    case Keyword::None: break;
  }
}

// The ProBoard directory from PROBOARD_PATH, else from PROBOARD.
bool LocateProboard(ListSettings& settings, FileSystem& fs) {
  PathCheck check = CheckDirectory(fs, settings.FileCfgPath);
  settings.FileCfgPath = check.path;
  if (check.Present) return true;
  check = CheckDirectory(fs, GetEnvironment("PROBOARD"));
  settings.FileCfgPath = check.path;
  return check.Present;
}

}  // namespace

void ReadConfiguration(ListSettings& settings, AreaList& areas, FileSystem& fs,
                       const ClockReading& today, int16_t& startupError) {
  settings.FileCfgPath.clear();
  settings.AllFilesName.clear();
  settings.NewFilesName.clear();
  settings.HeaderName.clear();
  settings.FooterName.clear();
  settings.CdRomRaCompatible = false;
  settings.StripLeadingSpaces = false;
  settings.NewDays = 0;
  settings.CounterLength = 0;
  areas = AreaList{};
  bool included = false;

  TextReader reader;
  OpenTextReader(fs, settings.ConfigFileName, reader);
  do {
    std::string line = TrimSpaces(ReadTextLine(reader));
    if (line.empty() || line[0] == ';') continue;
    ApplyLine(settings, areas, line, included);
  } while (!TextAtEnd(reader));
  CloseTextReader(reader);
  NoteReadFailure(fs.failure, reader.failure);

  settings.DescriptionWidth = static_cast<uint8_t>(52 - settings.CounterLength);
  if (included) {
    FinishAreaList(areas);
  } else {
    startupError = 3;
  }

  if (LocateProboard(settings, fs)) {
    // Kept whole: a path cut to 80 characters would name another file.
    PathCheck check = CheckFile(fs, settings.FileCfgPath + "FILECFG.PRO");
    settings.FileCfgPath = check.path;
    if (!check.Present) startupError = 2;
  } else {
    startupError = 1;
  }

  settings.MakeNewFiles = !settings.NewFilesName.empty() && settings.NewDays != 0;
  if (settings.AllFilesName.empty()) settings.AllFilesName = "ALLFILES.TXT";
  settings.UseHeader = !settings.HeaderName.empty() && FileExists(fs, settings.HeaderName);
  settings.UseFooter = !settings.FooterName.empty() && FileExists(fs, settings.FooterName);
  settings.NewerThan = ComputeNewerThan(settings.MakeNewFiles, settings.NewDays, today);
}
