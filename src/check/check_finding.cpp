/*
 * Gives each kind of finding its fixed text name and decides, from the switches held in a report,
 * whether a kind belongs in it.
 */
#include "check/check_finding.h"

const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::Offline: return "offline";
    case FindingKind::Unlisted: return "unlisted";
    case FindingKind::CaseTwins: return "case-twins";
    case FindingKind::NotDos: return "not-dos";
    case FindingKind::Duplicate: return "duplicate";
    case FindingKind::Skipped: return "skipped";
    case FindingKind::PathTwins: return "path-twins";
    case FindingKind::Directory: return "directory";
    case FindingKind::NeedsQuotes: return "needs-quotes";
    case FindingKind::BrokenArchive: return "broken-archive";
  }
  return "";
}

bool KindReported(FindingKind kind, const CheckReport& report) {
  // Only these two kinds hang on a switch of the report; the rest are reported in any case.
  if (kind == FindingKind::NeedsQuotes) return report.QuotedNames;
  if (kind == FindingKind::BrokenArchive) return report.Archives;
  return true;
}
