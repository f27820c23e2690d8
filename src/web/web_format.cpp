#include "web/web_format.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

std::string Format(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string Format(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour,
                minute, second);
  return text;
}

}  // namespace

std::string ReadableSize(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1024.0;
  for (size_t unit = 0;; ++unit, value /= 1024.0) {
    // Rounded; what would round up to 1024 of a unit is one of the next.
    bool decimal = value < 9.95;
    double shown = decimal ? std::round(value * 10) / 10 : std::round(value);
    if (shown < 1024.0 || unit + 1 == std::size(kUnits)) {
      char text[32];
      std::snprintf(text, sizeof text, decimal ? "%.1f %s" : "%.0f %s", shown, kUnits[unit]);
      return text;
    }
  }
}

std::string IsoDate(uint32_t stamp) {
  unsigned date = stamp >> 16;
  return Format(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                static_cast<int>(date & 31));
}

std::string IsoDateTime(uint32_t stamp) {
  unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  return Format(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                static_cast<int>(date & 31), static_cast<int>(time >> 11),
                static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2));
}

std::string IsoDateTime(const ClockReading& now) {
  return Format(now.year, now.month, now.day, now.hour, now.minute, now.second);
}
