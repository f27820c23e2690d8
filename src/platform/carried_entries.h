#pragma once
// Carrying the entries a directory output's old version holds that the
// program did not write into its new version, unchanged: a hard link where
// the file system allows one, else a copy (mode, times and, for root, the
// owner kept); a symlink stays a link and is never followed; a directory
// is made anew and its entries carried one by one. Everything goes
// through directory descriptors and stays on the old version's file
// system: a mount point below it refuses the carry.

#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fd.h"

// What an entry of the old version is to the program.
enum class EntryClaim {
  Ours,     // written by the program: replaced by the new version
  Carried,  // someone else's: carried into the new version
  Refused,  // someone else's under one of the program's names: refuses the run
};
using EntryClaimOf = std::function<EntryClaim(std::string_view name, bool isRegularFile)>;

struct CarryFailure {
  enum class Kind { None, Failed, Reserved, MountPoint };
  Kind What = Kind::None;
  Error Cause;       // of Failed: the host path of the entry, the step
  std::string Name;  // the entry, relative to the old version: "images/logo.png"
};

// Carries every entry of `from` (host path fromPath, for messages) that
// `claim` says is carried into `into`; with `into` closed only checks that
// they could be: none under a refused name, no mount point, every
// directory readable. False with the first failure.
bool CarryEntries(const Fd& from, const std::string& fromPath, const Fd& into,
                  const EntryClaimOf& claim, CarryFailure& failure);

// Empties the old version `from` once the new version `into` is in place:
// removes what the program wrote and what is carried (the same file, or a
// copy of the same size and time), carries first what appeared since the
// carry and is not yet there, and leaves anything else (a refused name, a
// mount point, a file changed since its copy). Nothing that is not in the
// new version is removed.
void SettleOldEntries(const Fd& from, const Fd& into, const EntryClaimOf& claim);
// The same without carrying anything: for a version of a dead run that
// may be an old one or a new one never put in place, only what `into`
// holds as well goes, and so nothing of anyone else's is lost.
void RemoveDuplicateEntries(const Fd& from, const Fd& into, const EntryClaimOf& claim);

// "it holds robots.txt, which Tivok File did not write", "cannot carry
// images/logo.png (/srv/web/images/logo.png) into the new site:
// Permission denied"; with `into` closed (a check) a failure reads
// "cannot read ...".
std::string DescribeCarryFailure(const CarryFailure& failure, bool carrying);
