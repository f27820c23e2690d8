#include "platform/text_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kLineCapacity = 255;
constexpr char kEndOfFile = 26;

// Makes at least one byte available; false at the end or on a read error.
bool Fill(TextReader& reader) {
  if (reader.position < reader.length) return true;
  if (reader.ended || reader.fd < 0) {
    reader.ended = true;
    return false;
  }
  for (;;) {
    ++reader.reads;
    ssize_t got = reader.reads == reader.faultAtRead
                      ? (errno = EIO, -1)
                      : read(reader.fd, reader.buffer.data(), reader.buffer.size());
    if (got > 0) {
      reader.position = 0;
      reader.length = static_cast<size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) reader.failure.errorNumber = errno;
    reader.ended = true;
    return false;
  }
}

}  // namespace

void AttachTextReader(TextReader& reader, int fd, size_t bufferSize) {
  reader = TextReader{};
  reader.fd = fd;
  reader.buffer.resize(bufferSize > 0 ? bufferSize : 1);
}

int OpenTextReader(FileSystem& fs, std::string_view dosName, TextReader& reader) {
  OpenedInput input;
  int code = OpenForReading(fs, dosName, input);
  AttachTextReader(reader, input.fd);
  if (input.fd < 0) reader.ended = true;
  if (code == kDosReadFault) {
    reader.failure = input.failure;
  } else {
    reader.failure = ReadFailure{std::string(dosName), input.hostPath, 0};
    reader.faultAtRead = InjectedReadFault(input.hostPath);
  }
  return code;
}

bool TextAtEnd(TextReader& reader) {
  if (!Fill(reader)) return true;
  if (reader.buffer[reader.position] == kEndOfFile) {
    reader.ended = true;
    reader.length = reader.position;  // nothing after ^Z is ever read
    return true;
  }
  return false;
}

std::string ReadTextLine(TextReader& reader) {
  std::string line;
  while (Fill(reader)) {
    // Take the run of ordinary characters at once, up to the capacity.
    const char* start = reader.buffer.data() + reader.position;
    const char* end = reader.buffer.data() + reader.length;
    const char* stop = start;
    while (stop < end && *stop != '\r' && *stop != '\n' && *stop != kEndOfFile) ++stop;
    size_t run = static_cast<size_t>(stop - start);
    line.append(start, std::min(run, kLineCapacity - line.size()));
    reader.position += run;
    if (stop == end) continue;
    if (*stop == kEndOfFile) break;  // the next TextAtEnd reports the end
    ++reader.position;
    if (*stop == '\r' && Fill(reader) && reader.buffer[reader.position] == '\n') ++reader.position;
    break;
  }
  return line;
}

void CloseTextReader(TextReader& reader) {
  if (reader.fd >= 0) close(reader.fd);
  reader.fd = -1;
  reader.ended = true;
  reader.position = reader.length = 0;
}
