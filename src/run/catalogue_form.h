#pragma once
// One form of the catalogue as the run drives it, whatever it makes: it
// takes the reader's events one by one, finishes after the last (its
// closing parts written, its files complete and synced, ready for the
// commit) or is abandoned (its temporaries go). The same value runs on the
// reader's thread or on a thread of its own; the run never tells them
// apart. Adding a form is writing one of these and listing it in the run.

#include <functional>

#include "catalogue/catalogue_event.h"
#include "platform/error.h"

struct CatalogueForm {
  // False once the form has failed: it takes nothing more.
  std::function<bool(const CatalogueEvent&)> Take;
  // After the last event, unless the run stopped or the form failed.
  std::function<Error()> Finish;
  // The run stops without these outputs; called once no event is on its way.
  std::function<void()> Abandon;
};
