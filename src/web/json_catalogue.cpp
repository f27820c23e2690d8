#include "web/json_catalogue.h"

// The writer looks for the characters to escape sixteen bytes at a time
// (every x86-64 processor has SSE2); what it writes is the same.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/cp437.h"
#include "web/web_format.h"

// The writer fills a buffer of the library's own (it writes a character at
// a time, which that buffer is made for); each entry's text then goes to
// the file, so the buffer never holds more than an entry or so.
struct JsonWriterState {
  rapidjson::StringBuffer Buffer;
  rapidjson::Writer<rapidjson::StringBuffer> Writer;
  JsonWriterState() : Writer(Buffer) {}
};

JsonCatalogue::JsonCatalogue() = default;
JsonCatalogue::~JsonCatalogue() = default;

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void Hand(JsonCatalogue& json) {
  rapidjson::StringBuffer& buffer = json.State->Buffer;
  WriteOutputText(json.File, std::string_view(buffer.GetString(), buffer.GetSize()));
  buffer.Clear();
}

void Key(Writer& writer, const char* key) { writer.Key(key); }

// The scratch text as a JSON string.
void WriteScratch(JsonCatalogue& json) {
  json.State->Writer.String(json.Scratch.data(),
                            static_cast<rapidjson::SizeType>(json.Scratch.size()));
}

// A board text, from its code page.
void Text(JsonCatalogue& json, std::string_view text, const CodePage& page) {
  json.Scratch.clear();
  AppendPageAsUtf8(json.Scratch, text, page);
  WriteScratch(json);
}

// The description lines joined by LF.
void Description(JsonCatalogue& json, const std::vector<std::string>& lines,
                 const CodePage& page) {
  json.Scratch.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) json.Scratch += '\n';
    AppendPageAsUtf8(json.Scratch, lines[i], page);
  }
  WriteScratch(json);
}

void Utf8(Writer& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

const char* StatusOf(EntryLookup lookup) {
  switch (lookup) {
    case EntryLookup::Found: return "found";
    case EntryLookup::Offline: return "offline";
    case EntryLookup::Listed: return "listed";
  }
  return "offline";
}

void WriteEntry(JsonCatalogue& json) {
  EntryGroup& group = json.Group;
  if (!group.Open) return;
  group.Open = false;
  const CatalogueEntry& entry = group.Entry;
  Writer& writer = json.State->Writer;
  writer.StartObject();
  Key(writer, "name");
  const CodePage& page = group.Page ? *group.Page : DefaultCodePage();
  Text(json, entry.Name, page);
  Key(writer, "status");
  writer.String(StatusOf(entry.Lookup));
  Key(writer, "size");
  if (entry.Lookup == EntryLookup::Offline) {
    writer.Null();
  } else {
    writer.Int64(entry.Size);
  }
  Key(writer, "date");
  if (entry.Lookup == EntryLookup::Found) {
    json.Scratch.clear();
    AppendIsoDate(json.Scratch, entry.Stamp);
    WriteScratch(json);
  } else {
    writer.Null();
  }
  Key(writer, "date_text");
  if (entry.Lookup == EntryLookup::Listed) {
    Text(json, entry.DateField, page);
  } else {
    writer.Null();
  }
  Key(writer, "new");
  writer.Bool(group.IsNew);
  Key(writer, "description");
  Description(json, group.Description, page);
  writer.EndObject();
  Hand(json);
}

void StartArea(JsonCatalogue& json, const CatalogueEvent& event) {
  Writer& writer = json.State->Writer;
  json.NewFiles = json.NewBytes = 0;
  writer.StartObject();
  Key(writer, "number");
  writer.Int(event.AreaNumber);
  Key(writer, "name");
  Text(json, event.Area->Name, PageOf(*event.Area));
  Key(writer, "entries");
  writer.StartArray();
}

void EndArea(JsonCatalogue& json, const CatalogueEvent& event) {
  WriteEntry(json);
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
                        const WebCutoff& cutoff, const ClockReading& now) {
  json.Cutoff = cutoff;
  if (!CreateOutputFile(fs, dosName, json.File)) return false;
  json.State = std::make_unique<JsonWriterState>();
  Writer& writer = json.State->Writer;
  writer.StartObject();
  Key(writer, "generator");
  writer.String("Tivok File 1.13");
  Key(writer, "created");
  Utf8(writer, IsoDateTime(now));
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
      WriteEntry(json);
      bool isNew = IsNewOnWeb(*event.Entry, *event.Area, json.Cutoff);
      if (isNew) {
        json.NewFiles += 1;
        json.NewBytes = AddBytes(json.NewBytes, event.Entry->Size);
      }
      StartEntryGroup(json.Group, *event.Entry, isNew, &PageOf(*event.Area));
      break;
    }
    case EventKind::FollowingLine:
      if (json.Group.Open && event.Entry)
        AddFollowingLine(json.Group, event.Following, event.Line, event.Utf8);
      break;
    case EventKind::OtherLine: break;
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
  return FinishOutputFile(json.File);
}
