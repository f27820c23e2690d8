/*
 * Builds the message from a verb chosen by step, the path and the errno text: Step::Open and
 * EACCES on "/a" give "cannot read /a: Permission denied" in the C locale.
 */
#include "platform/error.h"

#include <cstring>

std::string DescribeError(const Error& error) {
  // Stays in use only for a value outside the listed steps.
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
