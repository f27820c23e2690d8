#include "config/configuration.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "config/code_pages.h"
#include "config/newer_than.h"
#include "platform/ascii.h"
#include "platform/environment.h"
#include "platform/lookup_trace.h"
#include "platform/text_reader.h"
#include "util/path_checks.h"
#include "util/text.h"

namespace {

// Every keyword the file knows, in one table: a line that matches none of
// them is warned about, and --help and the manual name each. A keyword that
// begins with an older one (ALLFILES_ZIP) must be followed by a blank or
// the line's end, so that every line the older keyword took without a
// blank ("ALLFILES_ZIP.TXT") still reads as it did; a line takes the
// longest keyword it matches.
constexpr ConfigurationKeyword kKeywords[] = {
    {"ALLFILES", KeywordKind::AllFiles},
    {"NEWFILES", KeywordKind::NewFiles},
    {"ALLFILES_ZIP", KeywordKind::AllFilesZip, true},
    {"NEWFILES_ZIP", KeywordKind::NewFilesZip, true},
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
    {"BOARD_NAME", KeywordKind::BoardName},
    {"DOWNLOAD_URL", KeywordKind::DownloadUrl},
    {"SITE_URL", KeywordKind::SiteUrl},
    {"CDROM_DATE_ORDER", KeywordKind::CdromDateOrder},
    {"ATOM_FEED", KeywordKind::AtomFeed},
    {"SITE_SEARCH", KeywordKind::SiteSearch},
    {"PAGE_ROWS", KeywordKind::PageRows},
    {"QUOTED_NAMES", KeywordKind::QuotedNames},
    {"WHOLE_LINES", KeywordKind::WholeLines},
    {"CODEPAGE", KeywordKind::CodePage},
    {"UTF8_TEXT", KeywordKind::Utf8Text},
    {"DIZ_DESCRIPTIONS", KeywordKind::DizDescriptions},
};

KeywordKind MatchKeyword(std::string_view line, std::string_view& value) {
  const ConfigurationKeyword* match = nullptr;
  for (const ConfigurationKeyword& spelling : kKeywords) {
    size_t size = spelling.Word.size();
    if (AsciiUpper(line.substr(0, size)) != spelling.Word) continue;
    if (spelling.BlankAfter && line.size() > size && line[size] != ' ') continue;
    if (!match || size > match->Word.size()) match = &spelling;
  }
  if (!match) return KeywordKind::None;
  value = line.substr(std::min(line.size(), match->Word.size()));
  return match->Keyword;
}

// The edit distance of two words, for the keyword a misspelt one means.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The keyword nearest to the line's first word, when it is near enough to
// be a slip of the keyboard: "" otherwise.
std::string_view NearestKeyword(std::string_view line) {
  size_t end = line.find_first_of(" \t=");
  std::string word = AsciiUpper(line.substr(0, end == std::string_view::npos ? line.size() : end));
  std::string_view best;
  size_t bestDistance = word.size() < 5 ? 1 : 2;
  for (const ConfigurationKeyword& keyword : kKeywords) {
    size_t distance = EditDistance(word, keyword.Word);
    if (distance <= bestDistance && (best.empty() || distance < bestDistance)) {
      best = keyword.Word;
      bestDistance = distance;
    }
  }
  return best;
}

// Where a line stands, for its warnings: "TFILE.CFG line 3".
struct LineContext {
  const std::string& FileName;
  int Number;
  std::string_view Line;
  std::vector<std::string>& Warnings;
  void Warn(const std::string& text) const {
    Warnings.push_back(FileName + " line " + std::to_string(Number) + ": " + text);
  }
  // With the line itself: "TFILE.CFG line 3: \"ALLFILES = X\": ...".
  void WarnAboutLine(const std::string& text) const {
    Warn("\"" + std::string(Line) + "\": " + text);
  }
};

// A name is used as written, but these are most likely a separator or a
// comment that TFILE.CFG does not have, taken into the name.
void CheckName(const LineContext& context, const std::string& name) {
  std::string problem;
  if (name.starts_with("=")) {
    problem = "begins with \"=\" (no \"=\" is needed after the keyword)";
  } else if (name.find('\t') != std::string::npos) {
    problem = "holds a tab (only blanks part a keyword from its value)";
  } else if (name.find(" ;") != std::string::npos) {
    problem = "holds \" ;\" (a comment must stand on a line of its own)";
  }
  if (!problem.empty())
    context.WarnAboutLine("the name \"" + name + "\" " + problem + "; it is used as it stands");
}

// Kept whole: a name cut to 80 characters would name another file.
std::string TextValue(const LineContext& context, std::string_view value) {
  std::string name = TrimSpaces(AsciiUpper(value));
  CheckName(context, name);
  return name;
}

// The names of the newer forms keep their case: an existing file is found
// without regard to it, a new one is created as written.
std::string NameValue(const LineContext& context, std::string_view value) {
  std::string name = TrimSpaces(value);
  CheckName(context, name);
  return name;
}

uint8_t NumberValue(std::string_view value) {
  return static_cast<uint8_t>(ParseNumber(TrimSpaces(value)));
}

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

// The areas of a CODEPAGE line, part of its whole value.
void CheckCodePageAreas(const LineContext& context, const std::string& value,
                        std::string_view areas) {
  std::string problem = SelectionValueProblem(areas, true);
  if (!problem.empty()) context.Warn("CODEPAGE \"" + value + "\": the areas: " + problem);
}

// UTF8_TEXT YES or NO; anything else leaves the choice as it was.
void SetUtf8Text(ListSettings& settings, std::string_view value, const LineContext& context) {
  using Choice = ListSettings::Utf8Choice;
  std::string choice = AsciiUpper(TrimSpaces(value));
  if (choice == "YES" || choice == "NO") {
    settings.Utf8Text = choice == "YES" ? Choice::Yes : Choice::No;
    return;
  }
  const char* kept = settings.Utf8Text == Choice::Yes  ? "lines are taken as UTF-8 in every area"
                     : settings.Utf8Text == Choice::No ? "no line is taken as UTF-8"
                                                       : "lines are taken as UTF-8 only in areas "
                                                         "of code page 437";
  context.Warn("UTF8_TEXT \"" + TrimSpaces(value) + "\" is not YES or NO; the line is ignored (" +
               kept + ")");
}

std::string WithoutFinal(std::string text, char last) {
  while (!text.empty() && text.back() == last) text.pop_back();
  return text;
}

// "DOWNLOAD_URL C:\PB\FILES https://bbs.example/files": the DOS prefix,
// then the URL prefix, its last word (a URL holds no blank; a directory may).
void AddDownloadUrl(ListSettings& settings, std::string_view value, const LineContext& context) {
  std::string text = TrimSpaces(value);
  size_t blank = text.find_last_of(" \t");
  std::string url = blank == std::string::npos ? "" : text.substr(blank + 1);
  if (url.empty()) {
    context.Warn("DOWNLOAD_URL \"" + text + "\" names no URL; the line is ignored");
    return;
  }
  settings.DownloadUrls.push_back(
      DownloadUrl{WithoutFinal(TrimSpaces(AsciiUpper(text.substr(0, blank))), '\\'),
                  WithoutFinal(url, '/')});
}

void SetCdRomDateOrder(ListSettings& settings, std::string_view value, const LineContext& context) {
  std::string order = TrimSpaces(AsciiUpper(value));
  if (order == "MDY") {
    settings.CdRomDates = CdRomDateOrder::MonthDayYear;
  } else if (order == "DMY") {
    settings.CdRomDates = CdRomDateOrder::DayMonthYear;
  } else if (order == "YMD") {
    settings.CdRomDates = CdRomDateOrder::YearMonthDay;
  } else {
    context.Warn("CDROM_DATE_ORDER \"" + order + "\" is not MDY, DMY or YMD; MDY is used");
    settings.CdRomDates = CdRomDateOrder::MonthDayYear;
  }
}

// PAGE_ROWS 1000: a number from 1 to 100000; anything else leaves one page.
void SetPageRows(ListSettings& settings, std::string_view value, const LineContext& context) {
  std::string text = TrimSpaces(value);
  int32_t rows = IsNumberText(text) ? ParseNumber(text) : 0;
  if (rows < 1 || rows > 100000) {
    context.Warn("PAGE_ROWS \"" + text + "\" is not a number from 1 to 100000; pages are not split");
    rows = 0;
  }
  settings.PageRows = rows;
}

// The lines whose values are checked after the file: the last of each.
struct LinesOfNote {
  int CounterLength = 0;
  int Header = 0;
  int Footer = 0;
  std::string HeaderLine;
  std::string FooterLine;
  std::string CodePageProblem;  // of the first CODEPAGE line that is no code page
};

void ApplyLine(ListSettings& settings, AreaList& areas, std::string_view line, bool& included,
               const LineContext& context, LinesOfNote& noted) {
  std::string_view value;
  switch (MatchKeyword(line, value)) {
    case KeywordKind::AllFiles: settings.AllFilesName = TextValue(context, value); break;
    case KeywordKind::NewFiles: settings.NewFilesName = TextValue(context, value); break;
    case KeywordKind::AllFilesZip: settings.AllFilesZipName = TextValue(context, value); break;
    case KeywordKind::NewFilesZip: settings.NewFilesZipName = TextValue(context, value); break;
    case KeywordKind::Header:
      settings.HeaderName = TextValue(context, value);
      noted.Header = context.Number;
      noted.HeaderLine = line;
      break;
    case KeywordKind::Footer:
      settings.FooterName = TextValue(context, value);
      noted.Footer = context.Number;
      noted.FooterLine = line;
      break;
    case KeywordKind::StripLeadingSpaces: settings.StripLeadingSpaces = true; break;
    case KeywordKind::NewDays:
      CheckNumber(context, "NEWDAYS", value);
      settings.NewDays = NumberValue(value);
      break;
    // Kept whole, like the full path made from it: cut, it could name another directory.
    case KeywordKind::ProboardPath: settings.FileCfgPath = TextValue(context, value); break;
    case KeywordKind::CdromRaCompatible: settings.CdRomRaCompatible = true; break;
    case KeywordKind::CounterLength:
      CheckNumber(context, "COUNTER_LENGTH", value);
      settings.CounterLength = NumberValue(value);
      noted.CounterLength = context.Number;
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
    case KeywordKind::Utf8AllFiles: settings.Utf8AllFilesName = NameValue(context, value); break;
    case KeywordKind::Utf8NewFiles: settings.Utf8NewFilesName = NameValue(context, value); break;
    case KeywordKind::HtmlDir: settings.HtmlDirName = NameValue(context, value); break;
    case KeywordKind::JsonCatalogue: settings.JsonCatalogueName = NameValue(context, value); break;
    case KeywordKind::IndentedContinuations: settings.IndentedContinuations = true; break;
    case KeywordKind::BoardName: settings.BoardName = TrimSpaces(value); break;
    case KeywordKind::DownloadUrl: AddDownloadUrl(settings, value, context); break;
    case KeywordKind::SiteUrl: settings.SiteUrl = WithoutFinal(TrimSpaces(value), '/'); break;
    case KeywordKind::CdromDateOrder: SetCdRomDateOrder(settings, value, context); break;
    case KeywordKind::AtomFeed: settings.AtomFeed = true; break;
    case KeywordKind::SiteSearch: settings.SiteSearch = true; break;
    case KeywordKind::PageRows: SetPageRows(settings, value, context); break;
    case KeywordKind::QuotedNames: settings.QuotedNames = true; break;
    case KeywordKind::WholeLines: settings.WholeLines = true; break;
    case KeywordKind::DizDescriptions: settings.DizDescriptions = true; break;
    case KeywordKind::CodePage:
      if (std::string problem = ApplyCodePage(settings, value); !problem.empty()) {
        if (noted.CodePageProblem.empty())
          noted.CodePageProblem = context.FileName + " line " + std::to_string(context.Number) +
                                  ": CODEPAGE " + TrimSpaces(value) + ": " + problem;
      } else if (std::string named = CodePageAreas(value); !named.empty()) {
        // The areas are read as INCLUDE reads them, and warned about alike.
        CheckCodePageAreas(context, TrimSpaces(value), named);
      }
      break;
    case KeywordKind::Utf8Text: SetUtf8Text(settings, value, context); break;
    case KeywordKind::None: {
      std::string text = "\"" + std::string(line) + "\" matches no keyword; the line is ignored";
      std::string_view nearest = NearestKeyword(line);
      if (!nearest.empty()) text += "; did you mean " + std::string(nearest) + "?";
      context.Warn(text);
      break;
    }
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
bool LocateProboard(ListSettings& settings, FileSystem& fs, std::string& lookedFor,
                    bool& relative) {
  std::string proboardPath = settings.FileCfgPath;
  PathCheck check = CheckDirectory(fs, proboardPath);
  settings.FileCfgPath = check.Path;
  if (check.Present) return true;
  std::string variable = GetEnvironment("PROBOARD");
  check = CheckDirectory(fs, variable);
  settings.FileCfgPath = check.Path;
  if (!check.Present) {
    lookedFor = ProboardNotFound(fs, proboardPath, variable);
    relative = IsRelativeDosName(proboardPath) || IsRelativeDosName(variable);
  }
  return check.Present;
}

// A HEADER or FOOTER that names no file that can be read.
void CheckFrameFile(FileSystem& fs, const std::string& fileName, int lineNumber,
                    const std::string& line, const std::string& name, const char* what,
                    std::vector<std::string>& warnings) {
  // A file that is there but cannot be read stops the run by itself.
  if (name.empty() || Failed(fs.Failure)) return;
  LineContext{fileName, lineNumber, line, warnings}.WarnAboutLine(
      DescribeLookup(fs, name, LookFor::File) + "; no " + what + " is copied");
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::span<const ConfigurationKeyword> ConfigurationKeywords() { return kKeywords; }

bool IsRelativeDosName(std::string_view name) {
  return !name.empty() && name[0] != '\\' && name[0] != '/' && !(name.size() >= 2 && name[1] == ':');
}

ConfigurationReport ReadConfiguration(ListSettings& settings, AreaList& areas, FileSystem& fs,
                                      const ClockReading& today, int16_t& startupError) {
  ConfigurationReport report;
  // Every setting from its default; only what the command line chose stays.
  ListSettings fresh;
  fresh.ConfigFileName = settings.ConfigFileName;
  fresh.Quiet = settings.Quiet;
  settings = fresh;
  areas = AreaList{};
  bool included = false;

  int lineNumber = 0;
  LinesOfNote noted;
  TextReader reader;
  OpenTextReader(fs, settings.ConfigFileName, reader);
  do {
    std::string raw = ReadTextLine(reader);
    // Editors that save UTF-8 may put a byte-order mark first: no keyword.
    if (++lineNumber == 1 && raw.starts_with(kByteOrderMark)) raw.erase(0, kByteOrderMark.size());
    std::string line = TrimSpaces(raw);
    if (line.empty() || line[0] == ';') continue;
    ApplyLine(settings, areas, line, included,
              LineContext{settings.ConfigFileName, lineNumber, line, report.Warnings}, noted);
  } while (!TextAtEnd(reader));
  CloseTextReader(reader);
  KeepFirst(fs.Failure, reader.Failure);

  settings.DescriptionWidth = static_cast<uint8_t>(52 - settings.CounterLength);
  if (settings.CounterLength > kWidestCounter) {
    LineContext{settings.ConfigFileName, noted.CounterLength, "", report.Warnings}.Warn(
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

  if (LocateProboard(settings, fs, report.LookedFor, report.RelativeName)) {
    // Kept whole: a path cut to 80 characters would name another file.
    PathCheck check = CheckFile(fs, settings.FileCfgPath + "FILECFG.PRO");
    settings.FileCfgPath = check.Path;
    if (!check.Present) {
      startupError = 2;
      report.LookedFor = DescribeLookup(fs, settings.FileCfgPath, LookFor::File);
      report.RelativeName = IsRelativeDosName(settings.FileCfgPath);
    }
  } else {
    startupError = 1;
  }

  if (startupError == 0 && !noted.CodePageProblem.empty()) {
    startupError = kUnknownCodePage;
    report.LookedFor = noted.CodePageProblem;
  }

  settings.MakeNewFiles = !settings.NewFilesName.empty() && settings.NewDays != 0;
  if (settings.AllFilesName.empty()) settings.AllFilesName = "ALLFILES.TXT";
  settings.UseHeader = !settings.HeaderName.empty() && FileExists(fs, settings.HeaderName);
  settings.UseFooter = !settings.FooterName.empty() && FileExists(fs, settings.FooterName);
  if (!settings.UseHeader)
    CheckFrameFile(fs, settings.ConfigFileName, noted.Header, noted.HeaderLine,
                   settings.HeaderName, "header", report.Warnings);
  if (!settings.UseFooter)
    CheckFrameFile(fs, settings.ConfigFileName, noted.Footer, noted.FooterLine,
                   settings.FooterName, "footer", report.Warnings);
  settings.NewerThan = ComputeNewerThan(settings.MakeNewFiles, settings.NewDays, today);
  settings.WebHasCutoff = settings.NewDays != 0;
  settings.WebNewerThan = settings.MakeNewFiles ? settings.NewerThan
                                                : ComputeNewerThan(true, settings.NewDays, today);
  return report;
}
