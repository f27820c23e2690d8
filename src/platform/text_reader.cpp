/*
 * Serves lines out of a buffer whose unread bytes lie from Position up to Length, refilled from
 * the descriptor when they run out. A reading loop asks TextAtEnd before each ReadTextLine,
 * because a line read at ^Z comes back empty without moving past it. A failed read ends the text
 * like a real end, and Failure tells the two apart.
 */
#include "platform/text_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

constexpr char kEndOfFile = 26;

// Makes at least one byte available; false at the end or on a read error.
bool Fill(TextReader& reader) {
  if (reader.Position < reader.Length) return true;
  if (reader.Ended || !reader.Fd.IsOpen()) {
    reader.Ended = true;
    return false;
  }
  for (;;) {
    ++reader.Reads;
    // Reads is at least 1 here, so a FaultAtRead of 0 never matches.
    ssize_t got = reader.Reads == reader.FaultAtRead
                      ? (errno = EIO, -1)
                      : read(reader.Fd.Get(), reader.Buffer.data(), reader.Buffer.size());
    if (got > 0) {
      reader.Position = 0;
      reader.Length = static_cast<size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reader.Failure.Errno = errno;
      reader.Failure.What = Step::Read;
    }
    reader.Ended = true;
    return false;
  }
}

}  // namespace

void AttachTextReader(TextReader& reader, Fd fd, size_t bufferSize) {
  // Kept across the reset, so a caller can set Capacity before opening.
  size_t capacity = reader.Capacity;
  reader = TextReader{};
  reader.Capacity = capacity;
  reader.Fd = std::move(fd);
  // A read into an empty buffer would return 0 and pass for the end of the file.
  reader.Buffer.resize(bufferSize > 0 ? bufferSize : 1);
}

int OpenTextReader(FileSystem& fs, std::string_view dosName, TextReader& reader) {
  OpenedInput input;
  int code = OpenForReading(fs, dosName, input, true);
  bool opened = input.Fd.IsOpen();
  AttachTextReader(reader, std::move(input.Fd));
  if (input.ReadAhead) {
    reader.Buffer = std::move(input.Bytes);
    reader.Length = reader.Buffer.size();
  } else if (!opened) {
    reader.Ended = true;
  }
  if (code == kDosReadFault) {
    reader.Failure = input.Failure;
  } else {
    // Names the file beforehand, as Fill sets just the errno and the step when a read fails.
    reader.Failure = MakeReadFailure(dosName, input.HostPath, 0);
    reader.FaultAtRead = InjectedReadFault(input.HostPath);
  }
  return code;
}

bool TextAtEnd(TextReader& reader) {
  if (!Fill(reader)) return true;
  if (reader.Buffer[reader.Position] == kEndOfFile) {
    reader.Ended = true;
    reader.Length = reader.Position;  // nothing after ^Z is ever read
    return true;
  }
  return false;
}

std::string ReadTextLine(TextReader& reader) {
  std::string line;
  ReadTextLine(reader, line);
  return line;
}

void ReadTextLine(TextReader& reader, std::string& line) {
  line.clear();
  reader.Cut = false;
  while (Fill(reader)) {
    // Take the run of ordinary characters at once, up to the capacity.
    const char* start = reader.Buffer.data() + reader.Position;
    const char* end = reader.Buffer.data() + reader.Length;
    const char* stop = start;
    while (stop < end && *stop != '\r' && *stop != '\n' && *stop != kEndOfFile) ++stop;
    size_t run = static_cast<size_t>(stop - start);
    // With Capacity 255 and 250 characters held, a run of 20 adds 5, sets Cut and still moves
    // Position by 20.
    size_t room = reader.Capacity - line.size();
    if (run > room) reader.Cut = true;
    line.append(start, std::min(run, room));
    reader.Position += run;
    if (stop == end) continue;
    if (*stop == kEndOfFile) break;  // the next TextAtEnd reports the end
    ++reader.Position;
    // The CR may be the buffer's last byte, so Fill runs before the LF is looked for; *stop is
    // tested first because a refill overwrites it.
    if (*stop == '\r' && Fill(reader) && reader.Buffer[reader.Position] == '\n') ++reader.Position;
    break;
  }
}

void CloseTextReader(TextReader& reader) {
  reader.Fd.Reset();
  reader.Ended = true;
  reader.Position = reader.Length = 0;
}
