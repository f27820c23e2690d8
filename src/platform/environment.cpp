/*
 * Wraps getenv and strict number parsing; a failed parse leaves the caller's value untouched.
 */
#include "platform/environment.h"

#include <charconv>
#include <cstdlib>

std::string GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool ParseDecimal(std::string_view text, uint64_t& value) {
  const char* end = text.data() + text.size();
  uint64_t parsed = 0;
  auto [stop, error] = std::from_chars(text.data(), end, parsed);
  // from_chars accepts "12x" as 12; stop != end rejects it.
  if (text.empty() || error != std::errc() || stop != end) return false;
  value = parsed;
  return true;
}
