#pragma once
// Download links: a found file's URL is the URL prefix of the longest DOS
// prefix its area's download directory begins with, followed by the rest of
// the file's host path below that prefix, each segment percent-encoded.
// The host paths are found through a file system of the links' own, so
// that a form running beside the reader never shares its directory cache.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "areas/file_area.h"
#include "config/list_settings.h"
#include "platform/file_system.h"

struct DownloadLinks {
  std::vector<DownloadUrl> Prefixes;
  FileSystem Fs;
  // By area number: the URL of its download directory, ending in "/", or
  // "" when it lies under no prefix (or cannot be found).
  std::unordered_map<int16_t, std::string> AreaBases;
};

void SetDownloadLinks(DownloadLinks& links, const std::vector<DownloadUrl>& prefixes);
// The URL of the area's download directory ("" for none), found once per area.
const std::string& AreaDownloadBase(DownloadLinks& links, int16_t number, const FileArea& area);
// RFC 3986: every byte but the unreserved characters as %XX.
void AppendPercentEncoded(std::string& out, std::string_view segment);
// base + the encoded name; nothing when base is empty.
void AppendDownloadUrl(std::string& out, const std::string& base, std::string_view hostName);
