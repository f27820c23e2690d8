#pragma once
// The directory of the web site, which belongs to the program: absent or
// empty on first use, then marked by a small file and holding only what the
// program wrote. Each run builds the new site in a sibling directory and
// exchanges the two in one step, so a reader sees one run's pages or the
// other's, never a mix; the old site then goes. A symlinked directory keeps
// its link: the directory it points to is the one exchanged.

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/output_commit.h"

constexpr const char* kSiteMarkName = ".tfile-site";

struct SiteDirectory {
  std::string Name;        // as configured, for messages
  std::string TargetPath;  // host path of the site (a link's target)
  OutputTemporary Temporary;  // the sibling the new site is written into
  bool TargetExists = false;
  std::string Problem;  // why it failed: "holds files ... did not write", strerror
};

// The host path of the site named dosName: an existing directory found
// regardless of case, a symlink followed to the directory it names. False
// with the problem when it cannot be a site (no parent, a file).
bool ResolveSitePath(FileSystem& fs, std::string_view dosName, std::string& hostPath,
                     std::string& problem);
// Finds the directory (its DOS name through the drive map, an existing one
// regardless of case), checks that it is the program's own, and makes the
// sibling with the mark in it. False with `problem` set; nothing is changed.
bool PrepareSiteDirectory(FileSystem& fs, std::string_view dosName, SiteDirectory& site);
// The new site as one output of the run's commit.
CommitOutput CommitEntryOf(const SiteDirectory& site);
// Commits the site alone (tests and tools; a run commits all its outputs
// together): the new site in place of the old one, which is removed.
bool CommitSiteDirectory(SiteDirectory& site);
// Removes the sibling and everything in it; the old site stays.
void AbandonSiteDirectory(SiteDirectory& site);
// "HTML_DIR WEB: ..." for the run's message.
std::string DescribeSiteFailure(const SiteDirectory& site);
// A name the program writes into the site: the mark, index.html, new.html,
// area-N.html, tfile.css, tfile.js.
bool IsSiteFileName(std::string_view name);
// An entry of an old site that the program wrote: one of those names, and
// a plain file.
bool IsSiteEntry(std::string_view name, bool isRegularFile);
