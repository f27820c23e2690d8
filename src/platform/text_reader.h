#pragma once
// Text files read line by line: a line ends at CR, at CR LF or at a lone LF;
// the character 26 ends the file; a line keeps at most Capacity characters
// (255 unless the caller asks for more) and the rest of a longer one is
// dropped. A file that cannot be opened or read
// reads as ended, so that every reading loop ends, and the reader keeps the
// failure for its caller to carry up: a failed read is never the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "platform/file_system.h"
#include "platform/read_failure.h"

constexpr size_t kTextLineCapacity = 255;
// What a listing line may hold for the forms that are not bounded to 255.
constexpr size_t kLongLineCapacity = 64 * 1024;

struct TextReader {
  ::Fd Fd;
  std::vector<char> Buffer;
  size_t Position = 0;
  size_t Length = 0;
  bool Ended = false;  // end of file, ^Z, or a failure
  ReadFailure Failure;  // of the open or of a read
  size_t Capacity = kTextLineCapacity;
  bool Cut = false;  // the latest line was longer than Capacity
  uint64_t Reads = 0;
  uint64_t FaultAtRead = 0;  // the injected fault (read_failure.h), or 0
};

// Opens a text file for reading; the DOS code of the open. On failure the
// reader is at its end (with kDosReadFault, its failure says why).
int OpenTextReader(FileSystem& fs, std::string_view dosName, TextReader& reader);
// Reads from an open descriptor, which the reader then owns.
void AttachTextReader(TextReader& reader, Fd fd, size_t bufferSize = 64 * 1024);
bool TextAtEnd(TextReader& reader);
std::string ReadTextLine(TextReader& reader);
// The same into a string of the caller's, whose room is used again.
void ReadTextLine(TextReader& reader, std::string& line);
void CloseTextReader(TextReader& reader);
