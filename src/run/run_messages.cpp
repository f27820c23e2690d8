#include "run/run_messages.h"

#include <cstdio>

#include "platform/lookup_trace.h"

const char* StartupMessage(int16_t code) {
  switch (code) {
    case 1: return "ProBoard Path not found!";
    case 2: return "ProBoard FILECFG.PRO file not found!";
    case 3: return "No area's INCLUDEd!";
    case 4: return "Unknown CODEPAGE!";
    default: return "";
  }
}

void PrintError(const std::string& text) {
  std::string line = "tfile: ";
  for (char c : text) line += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void PrintWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) PrintError("warning: " + warning);
}

std::string ConfigurationNotFound(FileSystem& fs, const std::string& name,
                                  const std::string& missingName) {
  std::string text;
  if (!missingName.empty())
    text = "/C file " + DescribeLookup(fs, missingName, LookFor::File) + "; then ";
  if (name.empty()) return text + "/C names no configuration file: nothing follows the C";
  return text + "configuration file " + DescribeLookup(fs, name, LookFor::File);
}
