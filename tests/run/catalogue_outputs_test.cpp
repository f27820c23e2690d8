// Every form takes the same events, finishes once and fails alike whether
// it is called in place (one thread) or runs on a worker of the pool.

#include "run/catalogue_outputs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "../web/event_feed.h"
#include "platform/task_pool.h"

namespace {

// What a form saw, end included.
struct Record {
  std::vector<std::string> Events;
  int Finished = 0;
  int Abandoned = 0;
};

// A form that records its events and fails at a line "fail".
CatalogueForm RecordingForm(Record& record, Error end = {}) {
  // The event is copied into text of its own, so the record needs nothing of it afterwards; the
  // line "fail" is recorded before it is refused.
  return {[&record](const CatalogueEvent& event) {
            std::string text = std::to_string(static_cast<int>(event.Kind)) + " " +
                               std::to_string(event.AreaNumber) + " " + std::string(event.Line);
            if (event.Entry) text += " " + event.Entry->Name + " " + event.Entry->Description;
            record.Events.push_back(text);
            return event.Line != "fail";
          },
          [&record, end] {
            ++record.Finished;
            return end;
          },
          [&record] { ++record.Abandoned; }};
}

void Feed(CatalogueOutputs& outputs, bool failing) {
  EventFeed feed;
  feed.sink = [&](const CatalogueEvent& event) { DeliverEvent(outputs, event); };
  for (int16_t area = 1; area <= 3; ++area) {
    feed.Start(area, "Area " + std::to_string(area));
    for (int i = 0; i < 1500; ++i)
      feed.Entry(Found("F" + std::to_string(i) + ".ZIP", i, 1, "Entry " + std::to_string(i)));
    // Area 2 has had its 1500 entries by now, and the feed still goes on through area 3, so
    // whatever the forms get after a failure is compared too.
    if (failing && area == 2) feed.Other("fail");
    feed.End();
  }
}

struct Outcome {
  Record Forms[2];
  bool Failed = false;
  Error Ended;
};

void RunForms(TaskPool* tasks, bool failing, Error end, Outcome& outcome) {
  CatalogueOutputs outputs;
  // The forms hold references to these records, so outcome must outlive outputs, which ends with
  // this call.
  outputs.Forms.push_back(RecordingForm(outcome.Forms[0]));
  outputs.Forms.push_back(RecordingForm(outcome.Forms[1], end));
  ListSettings settings;
  FrameText frame;
  BeginCatalogue(outputs, settings, ClockReading{}, frame, tasks);
  EXPECT_EQ(outputs.Relay != nullptr, tasks != nullptr);
  Feed(outputs, failing);
  // With a pool the forms run on its workers, so the outputs are settled before asking whether one
  // failed; the answer picks either abandoning or ending.
  SettleCatalogue(outputs);
  outcome.Failed = CatalogueFailed(outputs);
  if (outcome.Failed) {
    AbandonCatalogue(outputs);
  } else {
    EndCatalogue(outputs);
    outcome.Ended = outputs.Ended;
  }
}

TEST(CatalogueOutputs, InPlaceAndOnThreadsTheFormsSeeTheSame) {
  struct Case {
    const char* label;
    bool failing;
    Error end;
  };
  const Case cases[] = {
      {"every form finishes", false, {}},
      {"a form fails on an event", true, {}},
      {"a form's end fails", false, {ENOSPC, "/out/B", Step::Sync}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome inPlace, threaded;
    RunForms(nullptr, c.failing, c.end, inPlace);
    TaskPool tasks;
    RunForms(&tasks, c.failing, c.end, threaded);
    for (int form = 0; form < 2; ++form) {
      SCOPED_TRACE(form);
      // Compared as a bool, so a mismatch does not print thousands of events.
      EXPECT_TRUE(threaded.Forms[form].Events == inPlace.Forms[form].Events);
      EXPECT_EQ(threaded.Forms[form].Finished, inPlace.Forms[form].Finished);
      EXPECT_EQ(threaded.Forms[form].Abandoned, inPlace.Forms[form].Abandoned);
      // A failing end still counts as a finish: with ENOSPC each form has Finished 1 and Abandoned
      // 0, while after a "fail" line each has 0 and 1.
      EXPECT_EQ(inPlace.Forms[form].Finished, c.failing ? 0 : 1);
      EXPECT_EQ(inPlace.Forms[form].Abandoned, c.failing ? 1 : 0);
    }
    EXPECT_EQ(threaded.Failed, c.failing);
    EXPECT_EQ(inPlace.Failed, c.failing);
    // An error from a form's end shows in Ended and leaves Failed false, since Failed was read
    // before the forms were ended.
    EXPECT_EQ(threaded.Ended.Errno, c.end.Errno);
    EXPECT_EQ(inPlace.Ended.Errno, c.end.Errno);
    EXPECT_EQ(inPlace.Ended.Path, c.end.Path);
  }
}

}  // namespace
