/*
 * Turns an area's DOS download directory into a base URL and appends encoded file names to it. The
 * prefix is chosen by comparing DOS names, but the path after it comes from the host paths.
 * SetDownloadLinks comes before the look-ups, since AreaDownloadBase remembers its answer for each
 * area number, an empty one included.
 */
#include "web/download_links.h"

#include "platform/ascii.h"
#include "util/text.h"

namespace {

std::string WithoutSeparator(std::string_view path) {
  std::string text(path);
  // A lone "\" is kept, as it would otherwise become the empty path.
  if (text.size() > 1 && text.back() == '\\') text.pop_back();
  return text;
}

// The prefix is a whole number of the directory's components.
bool BeginsWith(const std::string& directory, const std::string& prefix) {
  if (directory.size() < prefix.size() || directory.compare(0, prefix.size(), prefix) != 0)
    return false;
  // Equal leading text is not enough: C:\FILES must not match C:\FILES2. A prefix such as D: ends
  // in its own boundary.
  return directory.size() == prefix.size() || directory[prefix.size()] == '\\' ||
         (!prefix.empty() && prefix.back() == ':');
}

std::string BaseOf(DownloadLinks& links, const FileArea& area) {
  std::string directory = AsciiUpper(WithoutSeparator(area.FilePath));
  const DownloadUrl* best = nullptr;
  // The directory is upper-cased but the prefixes are compared as they stand, so they must arrive
  // in upper case. Of equally long matches the first wins.
  for (const DownloadUrl& prefix : links.Prefixes)
    if (BeginsWith(directory, prefix.DosPrefix) &&
        (!best || prefix.DosPrefix.size() > best->DosPrefix.size()))
      best = &prefix;
  if (!best) return "";
  std::string prefixHost = HostPathOf(links.Fs, best->DosPrefix);
  std::string directoryHost = HostPathOf(links.Fs, directory);
  if (prefixHost.empty() || directoryHost.empty()) return "";
  while (prefixHost.size() > 1 && prefixHost.back() == '/') prefixHost.pop_back();
  if (directoryHost.compare(0, prefixHost.size(), prefixHost) != 0) return "";
  std::string rest = directoryHost.substr(prefixHost.size());
  std::string base = best->UrlPrefix + "/";
  size_t start = 0;
  // With the URL prefix "/dl" and the rest "/games/new stuff" this gives "/dl/games/new%20stuff/".
  // Empty segments are skipped, so a leading or doubled slash adds nothing.
  while (start < rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) {
      AppendPercentEncoded(base, std::string_view(rest).substr(start, slash - start));
      base += '/';
    }
    start = slash + 1;
  }
  return base;
}

}  // namespace

void SetDownloadLinks(DownloadLinks& links, const std::vector<DownloadUrl>& prefixes) {
  links.Prefixes = prefixes;
  // The remembered bases were made from the old prefixes.
  links.AreaBases.clear();
}

const std::string& AreaDownloadBase(DownloadLinks& links, int16_t number, const FileArea& area) {
  auto [place, added] = links.AreaBases.try_emplace(number);
  // The empty string is already in the map, so a failed search is not repeated; later calls with
  // this number ignore area.
  if (added && !links.Prefixes.empty()) place->second = BaseOf(links, area);
  return place->second;
}

void AppendPercentEncoded(std::string& out, std::string_view segment) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t start = 0;
  for (size_t i = 0; i < segment.size(); ++i) {
    auto byte = static_cast<unsigned char>(segment[i]);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~')
      continue;
    // Copies the run of unreserved bytes before this one; the last run is added after the loop.
    out.append(segment, start, i - start);
    const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 15]};
    out.append(escaped, 3);
    start = i + 1;
  }
  out.append(segment, start);
}

void AppendDownloadUrl(std::string& out, const std::string& base, std::string_view hostName) {
  if (base.empty()) return;
  out += base;
  AppendPercentEncoded(out, hostName);
}
