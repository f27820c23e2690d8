/*
 * Turns fuzz bytes into a well-formed stream of catalogue events for a sink, and returns a plain
 * record of the areas sent to compare the sink's output with. Each operation byte starts or ends
 * an area, or sends an entry or a line, and takes its fields from the bytes after it. The area,
 * tally and entry are single objects that the events point to and later operations overwrite, so a
 * sink must copy what it wants to keep.
 */
#include "fuzz_events.h"

namespace {

struct Input {
  std::string_view Bytes;
  size_t At = 0;
  bool AtEnd() const { return At >= Bytes.size(); }
  uint8_t Byte() { return AtEnd() ? 0 : static_cast<uint8_t>(Bytes[At++]); }
  // Highest byte first; bytes past the end of the input count as zero.
  uint64_t Number(int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | Byte();
    return value;
  }
  // A length byte (up to 63), then that many bytes, line breaks dropped.
  std::string Text() {
    size_t length = Byte() & 63;
    std::string text;
    for (size_t i = 0; i < length && !AtEnd(); ++i) {
      char c = static_cast<char>(Byte());
      // Dropped characters still count toward the length, so the text can be shorter. 26 is the
      // DOS end-of-file character.
      if (c != '\r' && c != '\n' && c != 26) text += c;
    }
    return text;
  }
};

}  // namespace

std::vector<FuzzedArea> SendFuzzedEvents(std::string_view bytes, uint32_t newerThan,
                                         const std::function<void(const CatalogueEvent&)>& sink) {
  Input in{bytes};
  std::vector<FuzzedArea> areas;
  FileArea area;
  AreaTally tally;
  CatalogueEntry entry;
  bool open = false, hasEntry = false;
  auto event = [&](EventKind kind) {
    CatalogueEvent e;
    e.Kind = kind;
    e.AreaNumber = areas.empty() ? 0 : areas.back().Number;
    e.Area = &area;
    e.Tally = &tally;
    return e;
  };
  // Does nothing when no area is open, so it may be called twice.
  auto end = [&] {
    if (open) sink(event(EventKind::AreaEnd));
    open = false;
  };
  while (!in.AtEnd()) {
    uint8_t op = in.Byte();
    // Without an open area any operation byte starts one. The old area must be ended before its
    // data is overwritten, since its AreaEnd event still points to it.
    if (!open || op % 8 == 0) {
      end();
      FuzzedArea fuzzed;
      fuzzed.Number = static_cast<int16_t>(in.Number(1) % 5);  // areas come again
      area = FileArea{in.Text(), "C:\\LIST.BBS", "C:\\FILES\\", (op & 16) != 0};
      fuzzed.Name = area.Name;
      areas.push_back(fuzzed);
      tally = AreaTally{};
      hasEntry = false;
      open = true;
      sink(event(EventKind::AreaStart));
      continue;
    }
    switch (op % 8) {
      case 1:
      case 2: {
        entry = CatalogueEntry{};
        entry.Lookup = static_cast<EntryLookup>(in.Byte() % 3);
        entry.Name = in.Text();
        entry.Description = in.Text();
        if (entry.Lookup != EntryLookup::Offline)
          entry.Size = static_cast<int64_t>(in.Number(5));
        if (entry.Lookup == EntryLookup::Found) {
          entry.Stamp = static_cast<uint32_t>(in.Number(4));
          entry.HostName = in.Text();
        }
        if (entry.Lookup == EntryLookup::Listed) {
          entry.SizeField = std::to_string(entry.Size);
          entry.DateField = in.Text();
        }
        entry.IsNew = entry.Lookup == EntryLookup::Found && !area.IsCdRom &&
                      entry.Stamp > newerThan;
        // The tally is updated before the event is sent, so it already includes this entry.
        tally.AreaFiles += 1;
        tally.AreaBytes += entry.Size;
        tally.LastEntryNew = entry.IsNew;
        hasEntry = true;
        FuzzedArea& fuzzed = areas.back();
        fuzzed.Names.push_back(entry.Name);
        fuzzed.DescriptionLines.push_back(1);
        fuzzed.IsNew.push_back(entry.IsNew);
        CatalogueEvent e = event(EventKind::Entry);
        e.Entry = &entry;
        sink(e);
        break;
      }
      case 3:
      case 4: {
        static const char kMarkers[] = {'+', '!', ';', ' '};
        auto kind = static_cast<FollowingKind>(in.Byte() % 4);
        std::string line = kMarkers[static_cast<int>(kind)] + in.Text();
        // Only these two kinds lengthen the last entry's description; the others are sent but not
        // counted.
        if (hasEntry && (kind == FollowingKind::Continuation || kind == FollowingKind::Indented))
          areas.back().DescriptionLines.back() += 1;
        CatalogueEvent e = event(EventKind::FollowingLine);
        e.Following = kind;
        // Null until the area has an entry of its own, even if the area before it had some.
        e.Entry = hasEntry ? &entry : nullptr;
        e.Line = line;
        e.FollowsNew = tally.LastEntryNew;
        sink(e);
        break;
      }
      case 5:
      case 6: {
        std::string line = in.Text();
        CatalogueEvent e = event(EventKind::OtherLine);
        e.Line = line;
        sink(e);
        break;
      }
      default: end(); break;
    }
  }
  // Closes an area still open when the bytes run out, so each AreaStart has its AreaEnd.
  end();
  return areas;
}
