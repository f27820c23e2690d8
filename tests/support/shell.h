#pragma once
// A shell command of a test (python3, iconv, tidy, unzip, 7z...): its
// output, standard error with it, and its exit status.

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ShellResult {
  int status = -1;  // -1 when it did not exit by itself
  std::string out;
};

inline ShellResult Shell(const std::string& command) {
  ShellResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A word for the shell, whatever it holds.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
