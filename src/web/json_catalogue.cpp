#include "web/json_catalogue.h"

// RAPIDJSON_SSE2 stays off: its sixteen-byte scan lets the bytes 0x1A to
// 0x1F through unescaped (ESC among them, common in board descriptions).
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstring>

#include "catalogue/entry_facts.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/json_buffer.h"
#include "platform/plain_words.h"
#include "version.h"
#include "web/web_format.h"

// The writer fills a buffer of the library's own (it writes a character at
// a time, which that buffer is made for); past 64 KB, at the end of an
// entry or a line, its text goes to the file, so the buffer never holds
// much more than that.
struct JsonWriterState {
  JsonBuffer Buffer;
  JsonWriterOf<rapidjson::Writer> Writer;
  JsonWriterState() : Writer(Buffer) {}
};

JsonCatalogue::JsonCatalogue() = default;
JsonCatalogue::~JsonCatalogue() = default;

namespace {

using Writer = JsonWriterOf<rapidjson::Writer>;

void Hand(JsonCatalogue& json) {
  JsonBuffer& buffer = json.State->Buffer;
  WriteOutputText(json.File, std::string_view(buffer.GetString(), buffer.GetSize()));
  buffer.Clear();
}

// A key is plain ASCII: written as it is, without the library's escaping
// a character at a time (the writer puts the comma or colon before it as
// before a key).
template <size_t N>
void Key(Writer& writer, const char (&key)[N]) {
  char quoted[N + 1];
  quoted[0] = '"';
  std::memcpy(quoted + 1, key, N - 1);
  quoted[N] = '"';
  writer.RawValue(quoted, N + 1, rapidjson::kStringType);
}

constexpr size_t kHandAt = 64 * 1024;

void Push(JsonCatalogue& json, std::string_view bytes) {
  JsonBuffer& buffer = json.State->Buffer;
  std::memcpy(buffer.Push(bytes.size()), bytes.data(), bytes.size());
}

// UTF-8 as the inside of a JSON string: the escapes the library itself
// writes, and every other byte below 0x20 as \u00XX.
void AppendJsonEscaped(std::string& out, std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  static const PlainWords kWords = [] {
    bool plain[256];
    for (unsigned ch = 0; ch < 256; ++ch) plain[ch] = ch >= 0x20 && ch != '"' && ch != '\\';
    return PlainWordsOf(plain);
  }();
  size_t start = 0;
  for (size_t i = 0; (i = SkipPlainWords(kWords, utf8.data(), i, utf8.size())) < utf8.size();
       ++i) {
    auto ch = static_cast<unsigned char>(utf8[i]);
    if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
    out.append(utf8, start, i - start);
    start = i + 1;
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[ch >> 4];
        out += kHex[ch & 15];
    }
  }
  out.append(utf8, start, std::string_view::npos);
}

// A byte of a code page inside a JSON string: its UTF-8 (the control bytes
// as themselves), escaped as AppendJsonEscaped escapes it.
std::string JsonForm(char byte, const CodePage& page) {
  auto ch = static_cast<unsigned char>(byte);
  std::string form;
  AppendJsonEscaped(form, std::string_view(page.Plain.Bytes[ch], page.Plain.Length[ch]));
  return form;
}

// Board text, from its code page, as the inside of a JSON string, added to
// json.Escaped.
void Escape(JsonCatalogue& json, std::string_view text, const CodePage& page) {
  AppendThrough(json.Escaped, text, FormsOf(json.Forms, page, JsonForm));
}

// Board text as a whole JSON string value.
void Text(JsonCatalogue& json, std::string_view text, const CodePage& page) {
  json.Escaped.clear();
  json.Escaped += '"';
  Escape(json, text, page);
  json.Escaped += '"';
  json.State->Writer.RawValue(json.Escaped.data(), json.Escaped.size(), rapidjson::kStringType);
}

// A continuation line of the description, which StartEntry opened: the
// lines are joined by LF in the one string.
void Description(JsonCatalogue& json, std::string_view text, const CodePage& page) {
  json.Escaped.assign("\\n");
  Escape(json, text, page);
  Push(json, json.Escaped);
  if (json.State->Buffer.GetSize() >= kHandAt) Hand(json);
}

void Utf8(Writer& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

const char* StatusOf(const CatalogueEntry& entry) {
  switch (entry.Lookup) {
    case EntryLookup::Found: return entry.IsDirectory ? "directory" : "found";
    case EntryLookup::Offline: return "offline";
    case EntryLookup::Listed: return "listed";
  }
  return "offline";
}

// Lines before the area's first entry go to its "lines_before", always
// there, then come its entries.
void OpenEntries(JsonCatalogue& json) {
  if (json.EntriesOpen) return;
  Writer& writer = json.State->Writer;
  if (!json.LinesBeforeOpen) {
    Key(writer, "lines_before");
    writer.StartArray();
  }
  writer.EndArray();
  json.LinesBeforeOpen = false;
  Key(writer, "entries");
  writer.StartArray();
  json.EntriesOpen = true;
}

void AddLineBefore(JsonCatalogue& json, std::string_view line, const CodePage& page) {
  Writer& writer = json.State->Writer;
  if (!json.LinesBeforeOpen) {
    Key(writer, "lines_before");
    writer.StartArray();
    json.LinesBeforeOpen = true;
  }
  Text(json, line, page);
  if (json.State->Buffer.GetSize() >= kHandAt) Hand(json);
}

// A line under the entry ("!", ";" and other lines, as read) waits in the
// notes spool until the entry's description ends.
void AddNote(JsonCatalogue& json, std::string_view line, const CodePage& page) {
  json.Escaped.clear();
  if (SpoolSize(json.Notes) > 0) json.Escaped += ',';
  json.Escaped += '"';
  Escape(json, line, page);
  json.Escaped += '"';
  AppendToSpool(json.Notes, json.Escaped);
}

// Board text as a whole JSON string value, added to `out`.
void AppendText(JsonCatalogue& json, std::string& out, std::string_view text,
                const CodePage& page) {
  out += '"';
  AppendThrough(out, text, FormsOf(json.Forms, page, JsonForm));
  out += '"';
}

// UTF-8 as a whole JSON string value, as the library writes it.
void AppendUtf8(std::string& out, std::string_view utf8) {
  out += '"';
  AppendJsonEscaped(out, utf8);
  out += '"';
}

// An entry is the most of the document: its object is written as one run
// of text, past the library's writer (which would copy it a character at
// a time), and counted by the writer as one value of the area's entries.
// Its description stays open for the continuation lines; EndEntry closes
// it and the object.
void StartEntry(JsonCatalogue& json, const CatalogueEvent& event, bool isNew) {
  const CatalogueEntry& entry = *event.Entry;
  OpenEntries(json);
  const CodePage& areaPage = PageOf(*event.Area);
  StartEntryGroup(json.Group, entry, isNew, &areaPage);
  const CodePage& page = EntryPage(json.Group);
  json.State->Writer.RawValue("{", 1, rapidjson::kObjectType);
  std::string& out = json.Escaped;
  out.clear();
  out += "\"name\":";
  AppendText(json, out, entry.Name, page);
  out += ",\"status\":\"";
  out += StatusOf(entry);
  out += "\",\"size\":";
  if (entry.Lookup == EntryLookup::Offline) {
    out += "null";
  } else if (entry.Lookup == EntryLookup::Listed && !ListedSizeIsNumber(entry.SizeField)) {
    // No number to give: the field goes as written, beside a null size.
    out += "null,\"size_text\":";
    AppendText(json, out, entry.SizeField, page);
  } else {
    AppendNumber(out, entry.Size);
  }
  out += ",\"date\":";
  if (entry.Lookup == EntryLookup::Found) {
    out += '"';
    AppendIsoDate(out, entry.Stamp);
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"date_text\":";
  if (entry.Lookup == EntryLookup::Listed) {
    AppendText(json, out, entry.DateField, page);
  } else {
    out += "null";
  }
  out += isNew ? ",\"new\":true" : ",\"new\":false";
  out += ",\"host_name\":";
  if (entry.Lookup != EntryLookup::Found) {
    out += "null";
  } else if (IsUtf8BeyondAscii(entry.HostName)) {
    // As the host spells it: UTF-8 where it is that (as names on a Linux
    // host usually are), else bytes of the area's code page.
    AppendUtf8(out, entry.HostName);
  } else {
    AppendText(json, out, entry.HostName, areaPage);
  }
  out += ",\"url\":";
  json.Url.clear();
  if (entry.Lookup == EntryLookup::Found)
    AppendDownloadUrl(json.Url, AreaDownloadBase(json.Links, event.AreaNumber, *event.Area),
                      entry.HostName);
  if (json.Url.empty()) {
    out += "null";
  } else {
    AppendUtf8(out, json.Url);
  }
  out += ",\"description\":\"";
  Escape(json, entry.Description, page);
  Push(json, out);
  if (json.State->Buffer.GetSize() >= kHandAt) Hand(json);
}

void EndEntry(JsonCatalogue& json) {
  EntryGroup& group = json.Group;
  if (!group.Open) return;
  group.Open = false;
  Push(json, "\",\"notes\":[");
  CopyFromSpool(json.Notes, 0, SpoolSize(json.Notes), [&](std::string_view piece) {
    Push(json, piece);
    if (json.State->Buffer.GetSize() >= kHandAt) Hand(json);
  });
  ClearSpool(json.Notes);
  Push(json, "]}");
  if (json.State->Buffer.GetSize() >= kHandAt) Hand(json);
}

void StartArea(JsonCatalogue& json, const CatalogueEvent& event) {
  Writer& writer = json.State->Writer;
  json.NewFiles = json.NewBytes = 0;
  json.EntriesOpen = json.LinesBeforeOpen = false;
  writer.StartObject();
  Key(writer, "number");
  writer.Int(event.AreaNumber);
  Key(writer, "name");
  Text(json, event.Area->Name, PageOf(*event.Area));
}

void EndArea(JsonCatalogue& json, const CatalogueEvent& event) {
  EndEntry(json);
  OpenEntries(json);
  Writer& writer = json.State->Writer;
  writer.EndArray();
  Key(writer, "files");
  writer.Int64(event.Tally->AreaFiles);
  Key(writer, "bytes");
  writer.Int64(event.Tally->AreaBytes);
  Key(writer, "new_files");
  writer.Int64(json.NewFiles);
  Key(writer, "new_bytes");
  writer.Int64(json.NewBytes);
  writer.EndObject();
  Hand(json);
  json.TotalFiles += event.Tally->AreaFiles;
  json.TotalBytes = AddBytes(json.TotalBytes, event.Tally->AreaBytes);
}

}  // namespace

bool BeginJsonCatalogue(JsonCatalogue& json, FileSystem& fs, std::string_view dosName,
                        const WebSettings& settings, const ClockReading& now) {
  const WebCutoff& cutoff = settings.Cutoff;
  json.Cutoff = cutoff;
  SetDownloadLinks(json.Links, settings.DownloadUrls);
  if (!CreateOutputFile(fs, dosName, json.File)) return false;
  json.Notes.Directory = HostParentOf(json.File.Temporary.Path);
  json.State = std::make_unique<JsonWriterState>();
  Writer& writer = json.State->Writer;
  writer.StartObject();
  Key(writer, "generator");
  Utf8(writer, std::string("Tivok File ") + kTfileVersion);
  Key(writer, "board");
  if (settings.BoardName.empty()) {
    writer.Null();
  } else {
    Text(json, settings.BoardName, settings.BoardPage ? *settings.BoardPage : DefaultCodePage());
  }
  Key(writer, "created");
  Utf8(writer, IsoDateTimeWithOffset(now));
  Key(writer, "newer_than");
  if (cutoff.Active) {
    Utf8(writer, IsoDateTime(cutoff.NewerThan));
  } else {
    writer.Null();
  }
  Key(writer, "areas");
  writer.StartArray();
  Hand(json);
  return true;
}

void JsonCatalogueEvent(JsonCatalogue& json, const CatalogueEvent& event) {
  if (!json.State) return;
  switch (event.Kind) {
    case EventKind::AreaStart: StartArea(json, event); break;
    case EventKind::Entry: {
      EndEntry(json);
      bool isNew = IsNewOnWeb(*event.Entry, *event.Area, json.Cutoff);
      if (isNew) {
        json.NewFiles += 1;
        json.NewBytes = AddBytes(json.NewBytes, event.Entry->Size);
      }
      StartEntry(json, event, isNew);
      break;
    }
    case EventKind::FollowingLine:
      if (!json.Group.Open || !event.Entry) {
        AddLineBefore(json, event.Line, LinePage(event));
      } else if (ContinuesDescription(event.Following)) {
        Description(json, DescriptionText(event.Following, event.Line), LinePage(event));
      } else {
        AddNote(json, event.Line, LinePage(event));
      }
      break;
    case EventKind::OtherLine:
      if (json.Group.Open) {
        AddNote(json, event.Line, LinePage(event));
      } else {
        AddLineBefore(json, event.Line, LinePage(event));
      }
      break;
    case EventKind::AreaEnd: EndArea(json, event); break;
  }
}

bool FinishJsonCatalogue(JsonCatalogue& json) {
  if (!json.State) return false;
  Writer& writer = json.State->Writer;
  writer.EndArray();
  Key(writer, "totals");
  writer.StartObject();
  Key(writer, "files");
  writer.Int64(json.TotalFiles);
  Key(writer, "bytes");
  writer.Int64(json.TotalBytes);
  writer.EndObject();
  writer.EndObject();
  Hand(json);
  WriteOutputText(json.File, "\n");
  // The notes could not be read back: the document is not whole.
  KeepFirst(json.File.Failure, json.Notes.Failure);
  return FinishOutputFile(json.File);
}
