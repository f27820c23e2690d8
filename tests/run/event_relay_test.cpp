/*
 * Checks that a relay hands each of several forms the same events a direct sink would get, and
 * what a failed form or an early stop leads to. An EventFeed turns calls such as Start, Entry and
 * End into events, its sink passes them to RelayEvent, and the forms' callbacks record what
 * arrives. The relay must be started before the first event, and finished, settled or stopped
 * before the records are read, since the callbacks may run on other threads.
 */
#include "run/event_relay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "../web/event_feed.h"
#include "platform/task_pool.h"

namespace {

// One event as a form sees it, the texts it points to included.
std::string Describe(const CatalogueEvent& event) {
  // Copies what the event points to while the call that delivers it is still going on, so that the
  // strings can be compared later. `Entry` may be null, and the following kind is added only for a
  // following line.
  std::string text = std::to_string(static_cast<int>(event.Kind)) + " " +
                     std::to_string(event.AreaNumber) + " " + event.Area->Name + " [" +
                     std::string(event.Line) + "] files " + std::to_string(event.Tally->AreaFiles);
  if (event.Entry)
    text += " entry " + event.Entry->Name + " " + std::to_string(event.Entry->Size) + " " +
            event.Entry->Description;
  if (event.Kind == EventKind::FollowingLine)
    text += " kind " + std::to_string(static_cast<int>(event.Following)) +
            (event.FollowsNew ? " new" : "");
  return text;
}

// Areas whose events fill many batches: a line before the first entry,
// entries with "+" lines (which point back at their entry across the
// batches' ends), long lines, an empty area.
void Feed(EventFeed& feed) {
  feed.Start(1, "First");
  feed.Follow(FollowingKind::Text, "!before any entry");
  feed.Entry(Found("ONE.ZIP", 100, 1, "One"));
  feed.Other("");
  feed.End();
  feed.Start(2, "Many");
  for (int i = 0; i < 3000; ++i) {
    std::string name = "F" + std::to_string(i) + ".ZIP";
    // Each seventh entry is offline with a text of (i % 500) * 40 characters: none for i = 0,
    // 19,880 for i = 497. The others are found, with i as their size.
    feed.Entry(i % 7 ? Found(name, i, 2, "Number " + std::to_string(i), i % 3 == 0)
                     : Offline(name, std::string(static_cast<size_t>(i % 500) * 40, 'x')));
    feed.Follow(FollowingKind::Continuation, "+more about " + name);
    if (i % 11 == 0) feed.Other("between " + std::to_string(i));
  }
  feed.End();
  feed.Start(3, "Empty");
  feed.End();
}

TEST(EventRelay, EveryFormGetsEveryEventInOrderWithItsTexts) {
  std::vector<std::string> direct;
  EventFeed straight;
  straight.sink = [&](const CatalogueEvent& event) { direct.push_back(Describe(event)); };
  Feed(straight);

  std::vector<std::string> seen[2];
  int finished[2] = {0, 0};
  std::vector<CatalogueForm> forms;
  for (int i = 0; i < 2; ++i)
    forms.push_back({[&seen, i](const CatalogueEvent& event) {
                       seen[i].push_back(Describe(event));
                       return true;
                     },
                     [&finished, i] {
                       ++finished[i];
                       return Error{};
                     },
                     [] {}});
  TaskPool tasks;
  EventRelay relay;
  ASSERT_TRUE(StartRelay(relay, forms, tasks));
  EventFeed relayed;
  relayed.sink = [&](const CatalogueEvent& event) { RelayEvent(relay, event); };
  Feed(relayed);
  // Must come before `seen` and `finished` are read: it waits until the forms have taken their
  // events and finished.
  EXPECT_FALSE(Failed(FinishRelay(relay)));
  EXPECT_FALSE(RelayFailed(relay));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i], direct) << "form " << i;
    EXPECT_EQ(finished[i], 1) << "form " << i;
  }
}

TEST(EventRelay, AFailedFormIsKnownOnceSettledAndOnlyTheOthersFinish) {
  int finished[2] = {0, 0};
  int afterFailure = 0;
  bool failed = false;
  std::vector<CatalogueForm> forms;
  forms.push_back({[&](const CatalogueEvent& event) {
                     // Counted before `failed` is set, so the event "bad" itself does not count,
                     // only those after it.
                     if (failed) ++afterFailure;
                     failed = failed || event.Line == "bad";
                     return !failed;
                   },
                   [&finished] {
                     ++finished[0];
                     return Error{};
                   },
                   [] {}});
  forms.push_back({[](const CatalogueEvent&) { return true; },
                   [&finished] {
                     ++finished[1];
                     return Error{ENOSPC, "/out/B", Step::Sync};
                   },
                   [] {}});
  TaskPool tasks;
  EventRelay relay;
  ASSERT_TRUE(StartRelay(relay, forms, tasks));
  EventFeed feed;
  feed.sink = [&](const CatalogueEvent& event) { RelayEvent(relay, event); };
  feed.Start(1, "Area");
  feed.Other("bad");
  // The forms may lag behind the feed, so a failure is certain to show only after the relay has
  // settled.
  SettleRelay(relay);
  EXPECT_TRUE(RelayFailed(relay));
  feed.End();
  Error error = FinishRelay(relay);
  EXPECT_EQ(finished[0], 0);
  EXPECT_EQ(finished[1], 1);
  EXPECT_EQ(afterFailure, 0) << "a failed form takes no more events";
  // The error handed back is the one from the second form's finish.
  EXPECT_EQ(error.Errno, ENOSPC);
  EXPECT_EQ(error.Path, "/out/B");
}

// A run that stops early joins the threads; no form finishes, and what is
// relayed afterwards goes nowhere.
TEST(EventRelay, StoppedEarlyNoFormFinishes) {
  int events = 0, finished = 0;
  std::vector<CatalogueForm> forms;
  forms.push_back({[&events](const CatalogueEvent&) {
                     ++events;
                     return true;
                   },
                   [&finished] {
                     ++finished;
                     return Error{};
                   },
                   [] {}});
  TaskPool tasks;
  {
    EventRelay relay;
    ASSERT_TRUE(StartRelay(relay, forms, tasks));
    EventFeed feed;
    feed.sink = [&](const CatalogueEvent& event) { RelayEvent(relay, event); };
    for (int i = 0; i < 100; ++i) {
      feed.Start(static_cast<int16_t>(i + 1), "Area");
      feed.End();
    }
    StopRelay(relay);
    // StopRelay has joined the threads, so the plain int can be read here. The later count is
    // compared with this one, not with a fixed number, as a stop may leave earlier events
    // undelivered.
    int before = events;
    feed.Start(1, "After");
    FinishRelay(relay);
    EXPECT_EQ(events, before);
  }
  // Checked after the relay has gone out of scope, so its destruction is covered too.
  EXPECT_EQ(finished, 0);
}

}  // namespace
