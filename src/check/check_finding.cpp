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
  }
  return "";
}

bool KindReported(FindingKind kind, bool quotedNames) {
  return kind != FindingKind::NeedsQuotes || quotedNames;
}
