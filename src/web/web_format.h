#pragma once
// Numbers and dates as the web forms show them.

#include <cstdint>
#include <string>

#include <string_view>

#include "config/list_settings.h"
#include "platform/clock.h"

// A number in decimal, written digit by digit with no string of its own
// (sizes and dates go into every row of the pages).
void AppendNumber(std::string& out, int64_t value);
// A size as the text listings count it: kilobytes of 1024, cut ("0 KB",
// "262 KB", "1024 KB"); above 1024 KB megabytes with one decimal, cut
// ("1.0 MB", "5120.0 MB").
void AppendReadableSize(std::string& out, int64_t bytes);
// The date half of a DosStamp as "YYYY-MM-DD".
void AppendIsoDate(std::string& out, uint32_t stamp);
// The whole stamp as "YYYY-MM-DDTHH:MM:SS".
std::string IsoDateTime(uint32_t stamp);
// A clock reading as "YYYY-MM-DDTHH:MM:SS" (local time).
std::string IsoDateTime(const ClockReading& now);
// The same with its offset from UTC: "+02:00", "-05:00", or "Z".
std::string IsoDateTimeWithOffset(const ClockReading& now);
void AppendUtcOffset(std::string& out, long seconds);
// The offset from UTC that the local time had at a DosStamp (summer or
// winter time); 0 where the calendar does not know it.
long LocalUtcOffset(uint32_t stamp);
// A DosStamp (local time) as RFC 3339 with that offset:
// "1995-02-01T13:07:58+01:00".
std::string Rfc3339(uint32_t stamp, long offset);
// The file of an area's page: "area-7.html", its further pages (PAGE_ROWS)
// "area-7-2.html" and so on.
std::string AreaPageName(int16_t number, int page = 1);
// A CD-ROM listing's date field ("01-30-91", "30.01.1991", "91/01/30") in
// the given order as "YYYY-MM-DD" (two-digit years 80 to 99 are 19xx, the
// others 20xx). False when it is not three numbers that make a date.
bool CdRomDateKey(std::string_view field, CdRomDateOrder order, std::string& key);
