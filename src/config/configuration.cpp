#include "config/configuration.h"

#include <string>
#include <string_view>
#include <vector>

#include "config/newer_than.h"
#include "platform/environment.h"
#include "platform/lookup_trace.h"
#include "platform/text_reader.h"
#include "util/path_checks.h"
#include "platform/ascii.h"
#include "util/text.h"

namespace {

enum class KeywordKind {
  AllFiles, NewFiles, Header, Footer, StripLeadingSpaces, NewDays, ProboardPath,
  CdromRaCompatible, CounterLength, Include, Exclude, Utf8AllFiles, Utf8NewFiles, HtmlDir,
  JsonCatalogue, IndentedContinuations, None,
};

struct KeywordSpelling {
  std::string_view Word;
  KeywordKind Keyword;
};

// Every keyword the file knows, in one table: a line that matches none of
// them is warned about. No keyword begins with another, so a line matches
// at most one.
constexpr KeywordSpelling kKeywords[] = {
    {"ALLFILES", KeywordKind::AllFiles},
    {"NEWFILES", KeywordKind::NewFiles},
    {"HEADER", KeywordKind::Header},
    {"FOOTER", KeywordKind::Footer},
    {"STRIP_LEADING_SPACES", KeywordKind::StripLeadingSpaces},
    {"NEWDAYS", KeywordKind::NewDays},
    {"PROBOARD_PATH", KeywordKind::ProboardPath},
    {"CDROM_RA_COMPATIBLE", KeywordKind::CdromRaCompatible},
    {"COUNTER_LENGTH", KeywordKind::CounterLength},
    {"INCLUDE", KeywordKind::Include},
    {"EXCLUDE", KeywordKind::Exclude},
    {"UTF8_ALLFILES", KeywordKind::Utf8AllFiles},
    {"UTF8_NEWFILES", KeywordKind::Utf8NewFiles},
    {"HTML_DIR", KeywordKind::HtmlDir},
    {"JSON_CATALOGUE", KeywordKind::JsonCatalogue},
    {"INDENTED_CONTINUATIONS", KeywordKind::IndentedContinuations},
};

KeywordKind MatchKeyword(std::string_view line, std::string_view& value) {
  for (const KeywordSpelling& spelling : kKeywords) {
    if (AsciiUpper(line.substr(0, spelling.Word.size())) == spelling.Word) {
      value = line.substr(std::min(line.size(), spelling.Word.size()));
      return spelling.Keyword;
    }
  }
  return KeywordKind::None;
}

// Kept whole: a name cut to 80 characters would name another file.
std::string TextValue(std::string_view value) { return TrimSpaces(AsciiUpper(value)); }

// The names of the newer forms keep their case: an existing file is found
// without regard to it, a new one is created as written.
std::string NameValue(std::string_view value) { return TrimSpaces(value); }

uint8_t NumberValue(std::string_view value) {
  return static_cast<uint8_t>(ParseNumber(TrimSpaces(value)));
}

// Where a line stands, for its warnings: "TFILE.CFG line 3".
struct LineContext {
  const std::string& FileName;
  int Number;
  std::vector<std::string>& Warnings;
  void Warn(const std::string& text) const {
    Warnings.push_back(FileName + " line " + std::to_string(Number) + ": " + text);
  }
};

void CheckNumber(const LineContext& context, const char* keyword, std::string_view value) {
  std::string text = TrimSpaces(value);
  std::string problem;
  if (!IsNumberText(text)) {
    problem = "not a number; read as 0";
  } else if (int32_t number = ParseNumber(text); number < 0 || number > 255) {
    problem = "read as " + std::to_string(static_cast<uint8_t>(number)) +
              " (only the low 8 bits count)";
  }
  if (!problem.empty()) context.Warn(std::string(keyword) + " \"" + text + "\": " + problem);
}

void CheckSelection(const LineContext& context, const char* keyword, std::string_view value,
                    bool include) {
  std::string problem = SelectionValueProblem(value, include);
  if (!problem.empty()) context.Warn(std::string(keyword) + " \"" + std::string(value) + "\": " + problem);
}

void ApplyLine(ListSettings& settings, AreaList& areas, std::string_view line, bool& included,
               const LineContext& context, int& counterLengthLine) {
  std::string_view value;
  switch (MatchKeyword(line, value)) {
    case KeywordKind::AllFiles: settings.AllFilesName = TextValue(value); break;
    case KeywordKind::NewFiles: settings.NewFilesName = TextValue(value); break;
    case KeywordKind::Header: settings.HeaderName = TextValue(value); break;
    case KeywordKind::Footer: settings.FooterName = TextValue(value); break;
    case KeywordKind::StripLeadingSpaces: settings.StripLeadingSpaces = true; break;
    case KeywordKind::NewDays:
      CheckNumber(context, "NEWDAYS", value);
      settings.NewDays = NumberValue(value);
      break;
    // Kept whole, like the full path made from it: cut, it could name another directory.
    case KeywordKind::ProboardPath: settings.FileCfgPath = TrimSpaces(AsciiUpper(value)); break;
    case KeywordKind::CdromRaCompatible: settings.CdRomRaCompatible = true; break;
    case KeywordKind::CounterLength:
      CheckNumber(context, "COUNTER_LENGTH", value);
      settings.CounterLength = NumberValue(value);
      counterLengthLine = context.Number;
      break;
    case KeywordKind::Include:
      included = true;
      CheckSelection(context, "INCLUDE", TrimSpaces(value), true);
      IncludeAreas(areas, TrimSpaces(value));
      break;
    case KeywordKind::Exclude:
      CheckSelection(context, "EXCLUDE", TrimSpaces(value), false);
      ExcludeAreas(areas, TrimSpaces(value));
      break;
    case KeywordKind::Utf8AllFiles: settings.Utf8AllFilesName = NameValue(value); break;
    case KeywordKind::Utf8NewFiles: settings.Utf8NewFilesName = NameValue(value); break;
    case KeywordKind::HtmlDir: settings.HtmlDirName = NameValue(value); break;
    case KeywordKind::JsonCatalogue: settings.JsonCatalogueName = NameValue(value); break;
    case KeywordKind::IndentedContinuations: settings.IndentedContinuations = true; break;
    case KeywordKind::None:
      context.Warn("\"" + std::string(line) + "\" matches no keyword; the line is ignored");
      break;
  }
}

// A directory as the lookups see it: without the final "\\" that
// CheckDirectory adds.
std::string_view WithoutSeparator(std::string_view path) {
  if (path.size() > 1 && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// What was tried for the ProBoard directory and why it was not found.
std::string ProboardNotFound(FileSystem& fs, const std::string& proboardPath,
                             const std::string& variable) {
  std::string text = proboardPath.empty()
                         ? std::string("no PROBOARD_PATH line")
                         : "PROBOARD_PATH " +
                               DescribeLookup(fs, WithoutSeparator(proboardPath), LookFor::Directory);
  text += "; ";
  text += variable.empty() ? std::string("PROBOARD is not set")
                           : "PROBOARD " + DescribeLookup(fs, WithoutSeparator(variable),
                                                          LookFor::Directory);
  return text;
}

// The ProBoard directory from PROBOARD_PATH, else from PROBOARD.
bool LocateProboard(ListSettings& settings, FileSystem& fs, std::string& lookedFor) {
  std::string proboardPath = settings.FileCfgPath;
  PathCheck check = CheckDirectory(fs, proboardPath);
  settings.FileCfgPath = check.Path;
  if (check.Present) return true;
  std::string variable = GetEnvironment("PROBOARD");
  check = CheckDirectory(fs, variable);
  settings.FileCfgPath = check.Path;
  if (!check.Present) lookedFor = ProboardNotFound(fs, proboardPath, variable);
  return check.Present;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ConfigurationReport ReadConfiguration(ListSettings& settings, AreaList& areas, FileSystem& fs,
                                      const ClockReading& today, int16_t& startupError) {
  ConfigurationReport report;
  settings.FileCfgPath.clear();
  settings.AllFilesName.clear();
  settings.NewFilesName.clear();
  settings.HeaderName.clear();
  settings.FooterName.clear();
  settings.CdRomRaCompatible = false;
  settings.StripLeadingSpaces = false;
  settings.NewDays = 0;
  settings.CounterLength = 0;
  settings.Utf8AllFilesName.clear();
  settings.Utf8NewFilesName.clear();
  settings.HtmlDirName.clear();
  settings.JsonCatalogueName.clear();
  settings.IndentedContinuations = false;
  areas = AreaList{};
  bool included = false;

  int lineNumber = 0;
  int counterLengthLine = 0;
  TextReader reader;
  OpenTextReader(fs, settings.ConfigFileName, reader);
  do {
    std::string raw = ReadTextLine(reader);
    // Editors that save UTF-8 may put a byte-order mark first: no keyword.
    if (++lineNumber == 1 && raw.starts_with(kByteOrderMark)) raw.erase(0, kByteOrderMark.size());
    std::string line = TrimSpaces(raw);
    if (line.empty() || line[0] == ';') continue;
    ApplyLine(settings, areas, line, included,
              LineContext{settings.ConfigFileName, lineNumber, report.Warnings},
              counterLengthLine);
  } while (!TextAtEnd(reader));
  CloseTextReader(reader);
  NoteReadFailure(fs.Failure, reader.Failure);

  settings.DescriptionWidth = static_cast<uint8_t>(52 - settings.CounterLength);
  if (settings.CounterLength > kWidestCounter) {
    LineContext{settings.ConfigFileName, counterLengthLine, report.Warnings}.Warn(
        "COUNTER_LENGTH " + std::to_string(settings.CounterLength) + " is above " +
        std::to_string(kWidestCounter) + ": the description column is " +
        std::to_string(settings.DescriptionWidth) +
        " characters wide, so descriptions do not wrap as intended");
  }
  if (included) {
    FinishAreaList(areas);
  } else {
    startupError = 3;
    report.LookedFor = settings.ConfigFileName + " (" +
                       TraceDosName(fs, settings.ConfigFileName, LookFor::File).HostPath +
                       ") has no INCLUDE line";
  }

  if (LocateProboard(settings, fs, report.LookedFor)) {
    // Kept whole: a path cut to 80 characters would name another file.
    PathCheck check = CheckFile(fs, settings.FileCfgPath + "FILECFG.PRO");
    settings.FileCfgPath = check.Path;
    if (!check.Present) {
      startupError = 2;
      report.LookedFor = DescribeLookup(fs, settings.FileCfgPath, LookFor::File);
    }
  } else {
    startupError = 1;
  }

  settings.MakeNewFiles = !settings.NewFilesName.empty() && settings.NewDays != 0;
  if (settings.AllFilesName.empty()) settings.AllFilesName = "ALLFILES.TXT";
  settings.UseHeader = !settings.HeaderName.empty() && FileExists(fs, settings.HeaderName);
  settings.UseFooter = !settings.FooterName.empty() && FileExists(fs, settings.FooterName);
  settings.NewerThan = ComputeNewerThan(settings.MakeNewFiles, settings.NewDays, today);
  settings.WebHasCutoff = settings.NewDays != 0;
  settings.WebNewerThan = settings.MakeNewFiles ? settings.NewerThan
                                                : ComputeNewerThan(true, settings.NewDays, today);
  return report;
}
