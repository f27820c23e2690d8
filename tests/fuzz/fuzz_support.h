#pragma once
// What the fuzz targets share: one scratch directory per process, small file
// helpers, and checks that stop the fuzzer with a message, which libFuzzer
// then reports as a finding with the input that caused it.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

[[noreturn]] void FuzzFailure(const char* file, int line, const char* what);
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : FuzzFailure(__FILE__, __LINE__, #condition))

// Made on the first call under $TMPDIR (else /tmp), removed when the process
// ends normally.
const std::string& ScratchDirectory();

// The descriptor the next open would get. The same before and after a run
// of the code when it closed every file and directory it opened (libFuzzer
// itself may open pipes between runs, for its symbolizer).
int LowestFreeDescriptor();

void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
void MakeDirectory(const std::string& path);
void SetModificationTime(const std::string& path, time_t moment);
// Sorted names in a host directory, without . and ..
std::vector<std::string> DirectoryNames(const std::string& path);

// The lines of a text file as the program reads it: a line ends at CR, CR LF
// or LF, the character 26 ends the file, a line keeps 255 characters.
std::vector<std::string> ReadableLines(std::string_view bytes);

// The lines of a written listing. Checks that the bytes are whole lines,
// each ended by CR LF, with no other CR, LF or 26 and at most 255 characters.
std::vector<std::string> ListingLines(std::string_view bytes);

// ASCII letters in capitals, as the file layer compares names.
std::string Folded(std::string_view text);
