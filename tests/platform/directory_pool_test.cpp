#include "platform/directory_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Only a request whose thread slept in it counts as waiting for the host:
// one that takes as long on a core (or waiting for one) does not add
// requests in flight.
TEST(DirectoryPool, ASlowRequestWaitedForTheHostOnlyWhenItsThreadSlept) {
  HostRequest slept;
  std::this_thread::sleep_for(3ms);
  EXPECT_TRUE(WaitedForHost(slept, 1ms));
  EXPECT_FALSE(WaitedForHost(slept, 1s));  // not long enough

  HostRequest busy;
  auto until = std::chrono::steady_clock::now() + 3ms;
  while (std::chrono::steady_clock::now() < until) {
  }
  EXPECT_FALSE(WaitedForHost(busy, 1ms));
}

}  // namespace
