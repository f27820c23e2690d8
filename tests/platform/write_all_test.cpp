#include "platform/write_all.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

void Ignore(int) {}

}  // namespace

// A pipe drained by another thread while a timer interrupts the writer
// every 100 microseconds, with no SA_RESTART: the writes are cut short or
// interrupted, and every byte still arrives once, in order.
TEST(WriteAllTest, GoesOnThroughInterruptedAndShortWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string bytes(4 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
  });
  struct sigaction action {}, old {};
  action.sa_handler = Ignore;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);
  itimerval every{{0, 100}, {0, 100}}, stop{};
  setitimer(ITIMER_REAL, &every, nullptr);
  int error = WriteAll(fds[1], bytes.data(), bytes.size());
  close(fds[1]);
  reader.join();
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  close(fds[0]);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAllTest, AnswersTheErrnoOfTheFailedWrite) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(WriteAll(fds[0], "x", 1), EBADF);  // the read end
  close(fds[0]);
  close(fds[1]);
}
