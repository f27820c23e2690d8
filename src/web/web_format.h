#pragma once
// Numbers and dates as the web forms show them.

#include <cstdint>
#include <string>

#include "platform/clock.h"

// A size as a person reads it: "512 bytes", "5.1 KB", "197 KB", "2.3 MB",
// "1.5 GB" (units of 1024; one decimal below 10 of a unit).
std::string ReadableSize(int64_t bytes);
void AppendReadableSize(std::string& out, int64_t bytes);
// The date half of a DosStamp as "YYYY-MM-DD".
std::string IsoDate(uint32_t stamp);
void AppendIsoDate(std::string& out, uint32_t stamp);
// The whole stamp as "YYYY-MM-DDTHH:MM:SS".
std::string IsoDateTime(uint32_t stamp);
// A clock reading as "YYYY-MM-DDTHH:MM:SS" (local time).
std::string IsoDateTime(const ClockReading& now);
