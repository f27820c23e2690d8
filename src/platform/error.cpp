#include "platform/error.h"

#include <cstring>

const char* StepName(Step step) {
  switch (step) {
    case Step::Open: return "open";
    case Step::Read: return "read";
    case Step::Create: return "create";
    case Step::Write: return "write";
    case Step::Sync: return "sync";
    case Step::Lock: return "lock";
    case Step::Journal: return "journal";
    case Step::Replace: return "replace";
    case Step::Remove: return "remove";
    case Step::Recover: return "recover";
    case Step::List: return "list";
  }
  return "?";
}

std::string DescribeError(const Error& error) {
  const char* verb = "cannot use ";
  switch (error.What) {
    case Step::Open:
    case Step::Read: verb = "cannot read "; break;
    case Step::Create: verb = "cannot create "; break;
    case Step::Write:
    case Step::Sync: verb = "cannot write "; break;
    case Step::Lock: verb = "cannot lock "; break;
    case Step::Journal: verb = "cannot write the journal "; break;
    case Step::Replace: verb = "cannot replace "; break;
    case Step::Remove: verb = "cannot remove "; break;
    case Step::Recover: verb = "cannot finish the commit left in "; break;
    case Step::List: verb = "cannot read the directory "; break;
  }
  return verb + error.Path + ": " + std::strerror(error.Errno);
}
