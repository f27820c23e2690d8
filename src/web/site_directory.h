#pragma once
// The directory of the web site, which the program writes: absent or
// empty on first use, then marked by a small file. Each run builds the new
// site in a sibling directory and exchanges the two in one step, so a
// reader sees one run's pages or the other's, never a mix; the old site
// then goes. What the sysop put there (robots.txt, images, a directory of
// them) is carried into the new site unchanged, at the commit, so that it
// stays; only the program's own names are refused to anything it did not
// write. A symlinked directory keeps its link: the directory it points to
// is the one exchanged.

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fd.h"
#include "platform/file_system.h"
#include "platform/output_commit.h"
#include "platform/output_file.h"

constexpr const char* kSiteMarkName = ".tfile-site";

// Why the directory cannot be the site, or the site not be written.
struct SiteFailure {
  Error Cause;          // a file operation that failed: errno, host path, step
  std::string Entry;    // the entry of the site it concerns ("images/logo.png"), if any
  std::string Refusal;  // where no errno says it: "it holds X, which Tivok File did not write"
};

struct SiteDirectory {
  std::string Name;        // as configured, for messages
  std::string TargetPath;  // host path of the site (a link's target)
  OutputTemporary Temporary;  // the sibling the new site is written into
  bool TargetExists = false;
  // The site being replaced, opened when it was checked: a page of it that
  // the run makes again byte for byte is linked into the new site instead.
  Fd Previous;
  SiteFailure Failure;
};

inline bool SiteFailed(const SiteDirectory& site) {
  return Failed(site.Failure.Cause) || !site.Failure.Refusal.empty();
}

// The host path of the site named dosName: an existing directory found
// regardless of case, a symlink followed to the directory it names. False
// with the failure when it cannot be a site (no parent, a file).
bool ResolveSitePath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                     SiteFailure& failure);
// Finds the directory (its DOS name through the drive map, an existing one
// regardless of case), checks that it can be the site (nothing under the
// program's names that it did not write, no mark missing, no mount point,
// every directory readable), and makes the sibling with the mark in it.
// False with the failure set; nothing is changed.
bool PrepareSiteDirectory(FileSystem& fs, std::string_view dosName, SiteDirectory& site);
// The new site as one output of the run's commit.
CommitOutput CommitEntryOf(const SiteDirectory& site);
// Commits the site alone (tests and tools; a run commits all its outputs
// together): the new site in place of the old one, which is removed.
bool CommitSiteDirectory(SiteDirectory& site);
// Removes the sibling and everything in it (the names it gave the carried
// entries only); the old site stays.
void AbandonSiteDirectory(SiteDirectory& site);
// A file of the new site, `name`, holding `bytes` (one write, no buffer of
// its own): or, when the previous site holds those bytes under that name,
// its file linked instead, so that the night's unchanged pages are neither
// written nor, with the old site, freed. Only the program's own file is
// taken (a plain file of the run's user with a new file's mode, which no
// one else can have changed). The failure names the file by its host path.
Error WriteSitePage(const SiteDirectory& site, const std::string& name, std::string_view bytes);
// A file of the new site being made, its bytes held by the maker (`held`)
// and written with one call when it is done (WriteSitePage), unless they
// grow past `whole` first: from then on it is written as it is made, into
// Streamed, and once finished gives way to the previous site's copy when
// the two are the same.
struct SiteFile {
  std::string Name;  // "" while none is being made
  OutputFile Streamed;
};

// Between pieces of the file: `held` goes to it once it is past `whole`
// (and from then on as it comes); taken bytes are cleared from `held`.
// The failure of writing so far.
Error FlushSiteFile(const SiteDirectory& site, SiteFile& file, std::string& held, size_t whole);
// The file is complete: written, or finished. Its failure, if any; `file`
// is ready for the next one.
Error FinishSiteFile(const SiteDirectory& site, SiteFile& file, std::string& held);
void AbandonSiteFile(SiteFile& file);
// "HTML_DIR WEB: cannot read it: Permission denied" for the run's message.
std::string DescribeSiteFailure(const SiteDirectory& site);
// A name the program writes into the site: the mark, index.html, new.html,
// new-N.html, area-N.html, area-N-P.html, tfile.css, tfile.js, new.atom,
// search-N.js.
bool IsSiteFileName(std::string_view name);
// What an entry of an old site is: the program's under one of those names
// as a plain file, refused under one of them as anything else, carried
// under any other name.
EntryClaim SiteEntryClaim(std::string_view name, bool isRegularFile);
