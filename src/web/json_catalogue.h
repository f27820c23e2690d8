#pragma once
// The catalogue as one JSON document for other programs, in UTF-8, written
// as the lines come (neither a board of a million entries nor a
// description of a million lines is ever held):
//   {"generator", "board", "created", "newer_than",
//    "areas": [{"number", "name", "lines_before": [...],
//               "entries": [{"name", "status", "size", "date", "date_text",
//                            "new", "host_name", "url", "description",
//                            "notes": [...]}, ...],
//               "files", "bytes", "new_files", "new_bytes"}, ...],
//    "totals": {"files", "bytes"}}
// An area's counts follow its entries: they are known only at its end. The
// area's other lines stand where they stood, as read: those before its
// first entry in "lines_before", those after an entry in its "notes".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_event.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "web/byte_forms.h"
#include "web/download_links.h"
#include "web/entry_group.h"
#include "web/web_settings.h"
#include "web/web_spool.h"

struct JsonWriterState;  // the JSON library's writer over the file

struct JsonCatalogue {
  OutputFile File;
  WebCutoff Cutoff;
  EntryGroup Group;
  int64_t NewFiles = 0;  // of the current area
  int64_t NewBytes = 0;
  int64_t TotalFiles = 0;
  int64_t TotalBytes = 0;
  DownloadLinks Links;
  WebSpool Notes;  // the lines under the entry being written, as JSON
  bool LinesBeforeOpen = false;  // the area's "lines_before" array is open
  bool EntriesOpen = false;      // the area's "entries" array is open
  std::string Scratch;  // UTF-8 of the text being written
  std::string Escaped;  // the same as JSON
  std::string Url;
  std::unique_ptr<JsonWriterState> State;
  ByteFormsMade Forms;  // the code pages' bytes as JSON text

  JsonCatalogue();
  ~JsonCatalogue();
  JsonCatalogue(const JsonCatalogue&) = delete;
  JsonCatalogue& operator=(const JsonCatalogue&) = delete;
};

// Starts the document under dosName (a temporary file until committed with
// CommitOutputFile). False with the reason in the file.
bool BeginJsonCatalogue(JsonCatalogue& json, FileSystem& fs, std::string_view dosName,
                        const WebSettings& settings, const ClockReading& now);
void JsonCatalogueEvent(JsonCatalogue& json, const CatalogueEvent& event);
// Writes the totals and closes the document. False when it could not be written.
bool FinishJsonCatalogue(JsonCatalogue& json);
