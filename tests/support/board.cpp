/*
 * Builds the files a test board needs and runs the real program on them in a child process. A run
 * has two halves: StartTfile prepares environment, arguments and limits and forks, and FinishTfile
 * collects the output and the exit code, with a StartedRun carrying the process and its pipes
 * between them; RunTfile does both at once. Runs as another user go through a shared copy of the
 * program, made when first asked for. A failed set-up throws in the parent, while in the child it
 * shows as exit code 127.
 */
#include "support/board.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "areas/file_area_record.h"

extern char** environ;

// Records follow each other with nothing between them, so a record's place in the list is its area
// number. No records give an empty file.
std::string FileCfgBytes(const std::vector<AreaRecordSpec>& records) {
  std::string bytes;
  for (const AreaRecordSpec& area : records) {
    FileAreaRecord record = EncodeFileAreaRecord(area.name, area.listPath, area.filePath, area.kind);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

// The last line gets its line end too, so {"a", "b"} becomes "a\r\nb\r\n", and no lines give an
// empty text.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

// The size is reached by extending an empty file, so the content reads as zeros and large files
// need no writing. The time is set last because changing the size would touch it again.
void MakeDownloadFile(const std::string& path, uint64_t size, time_t moment) {
  WriteFile(path, "");
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate");
  SetFileTime(path, moment);
}

namespace {

constexpr int kNobody = 65534;

// The copy of tfile for runs as another user, made once and removed when
// the tests end.
struct ReachableBinary {
  std::string Directory;
  std::string Path;
  std::string SeamsPath;  // the test build beside it
  // Empty when the copy can be used. The constructor records a failure here instead of throwing,
  // so a test can ask first.
  std::string Problem;
  ReachableBinary() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "tfile-bin-XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string itself. Directory is set only after
    // it succeeds, so the destructor has nothing to remove otherwise.
    if (error || !mkdtemp(pattern.data())) {
      Problem = "no directory for a copy of tfile that every user can reach";
      return;
    }
    Directory = pattern;
    Path = Directory + "/tfile";
    SeamsPath = Directory + "/tfile_seams";
    std::filesystem::copy_file(TFILE_BINARY, Path, error);
    if (!error) std::filesystem::copy_file(TFILE_SEAMS_BINARY, SeamsPath, error);
    // mkdtemp makes a directory only its owner can enter; other users need 0755 on it as well as
    // on the two programs.
    if (error || chmod(Directory.c_str(), 0755) != 0 || chmod(Path.c_str(), 0755) != 0 ||
        chmod(SeamsPath.c_str(), 0755) != 0) {
      Problem = "cannot copy tfile to " + Directory;
      return;
    }
    Problem = CheckRunsAsNobody();
  }
  ~ReachableBinary() {
    std::error_code ignored;
    if (!Directory.empty()) std::filesystem::remove_all(Directory, ignored);
  }
  ReachableBinary(const ReachableBinary&) = delete;
  ReachableBinary& operator=(const ReachableBinary&) = delete;

  // Whether the copy starts as uid 65534 (a file system mounted noexec, a
  // parent directory that user cannot pass, a missing account all stop it).
  std::string CheckRunsAsNobody() const {
    if (geteuid() != 0) return "";  // no other user to run as
    pid_t child = fork();
    if (child < 0) return "cannot fork";
    if (child == 0) {
      int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      dup2(devNull, 2);
      // Groups go first: once the user id is given up, the process no longer has the right to
      // change them.
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(126);
      execl(Path.c_str(), Path.c_str(), "--version", static_cast<char*>(nullptr));
      // _exit, not exit: the forked child must not run the parent's destructors, which would
      // delete the directory of the copy.
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "uid " + std::to_string(kNobody) + " cannot run the copy of tfile in " + Directory;
  }
};

// The copy is made at the first call and shared afterwards, so test programs that never change
// user do not pay for it.
const ReachableBinary& BinaryForOtherUsers() {
  static const ReachableBinary binary;
  return binary;
}

using SteadyClock = std::chrono::steady_clock;

// Reads both pipes until they close, so that neither can fill up and stall
// the child; past the deadline the child is killed and reading goes on
// until its ends of the pipes are gone.
void CollectOutput(pid_t child, int outFd, int errFd, unsigned timeoutSeconds,
                   RunResult& result) {
  // The time allowed starts here, when collecting begins, not when the child was started.
  SteadyClock::time_point deadline =
      SteadyClock::now() + std::chrono::seconds(timeoutSeconds);
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openPipes = 2;
  while (openPipes > 0) {
    // -1 waits without limit: no timeout was asked for, or the child has already been killed and
    // only the end of its output is awaited.
    int wait = -1;
    if (timeoutSeconds > 0 && !result.timedOut) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                        SteadyClock::now());
      // Held at 0 or above, since poll takes a negative time as no limit at all.
      wait = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("poll");
    // Only a limited wait can end with nothing ready, so the deadline has passed. Setting timedOut
    // makes later waits unlimited and keeps the kill from being repeated.
    if (ready == 0) {
      kill(child, SIGKILL);
      result.timedOut = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // poll skips negative descriptors, so a finished pipe drops out while the other is still
        // read. The descriptor itself is closed by FinishTfile.
        fds[i].fd = -1;
        --openPipes;
        continue;
      }
      sinks[i]->append(buffer, static_cast<size_t>(got));
    }
  }
}

}  // namespace

// The first call makes the copy and tries it out. When the tests do not run as root the trial is
// skipped, so an empty answer then says only that the copy was made.
std::string UnprivilegedRunProblem() { return BinaryForOtherUsers().Problem; }

RunResult RunTfile(const std::string& directory, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   const RunLimits& limits) {
  StartedRun run = StartTfile(directory, arguments, environment, limits);
  return FinishTfile(run);
}

StartedRun StartTfile(const std::string& directory, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const RunLimits& limits) {
  std::vector<std::string> env;
  // UTC unless the caller gives a TZ of its own, as the caller's values are merged in afterwards
  // and win.
  std::map<std::string, std::string> merged = {{"TZ", "UTC"}};
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    // The test decides the board's environment alone.
    if (name.rfind("TFILE_", 0) == 0 || name == "PROBOARD" || name == "SOURCE_DATE_EPOCH" ||
        name == "TZ" || name == "NO_COLOR" || name == "TERM")
      continue;
    env.push_back(entry);
  }
  for (const auto& [name, value] : environment) merged[name] = value;
  for (const auto& [name, value] : merged) env.push_back(name + "=" + value);

  // Faults are made only by the test build of the program. Made before
  // the fork: the child only execs it.
  bool faults = merged.count("TFILE_TEST_FAULT") || merged.count("TFILE_TEST_READ_FAULT") ||
                merged.count("TFILE_TEST_SLOW_HOST");
  const char* binary = limits.userId >= 0
                           ? (faults ? BinaryForOtherUsers().SeamsPath : BinaryForOtherUsers().Path)
                                 .c_str()
                           : faults ? TFILE_SEAMS_BINARY : TFILE_BINARY;
  // The array borrows the caller's strings, which must stay unchanged until the child has called
  // execve.
  std::vector<char*> argv = {const_cast<char*>(binary)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Points into env, so nothing may be added to env from here on.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // With O_CLOEXEC another child started meanwhile does not keep these pipes open past its exec,
  // which would delay their end. The copies dup2 makes do not inherit the flag and survive.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    if (limits.fileSizeLimit > 0) {
      struct rlimit size {};
      size.rlim_cur = size.rlim_max = static_cast<rlim_t>(limits.fileSizeLimit);
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    }
    if (limits.userId >= 0) {
      gid_t id = static_cast<gid_t>(limits.userId);
      if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 ||
          setresuid(static_cast<uid_t>(limits.userId), static_cast<uid_t>(limits.userId),
                    static_cast<uid_t>(limits.userId)) != 0)
        _exit(127);
    }
    struct rlimit noCore {};  // a SIGQUIT must not leave a core file on the board
    setrlimit(RLIMIT_CORE, &noCore);
    if (limits.openFiles > 0) {
      struct rlimit files {};
      files.rlim_cur = files.rlim_max = static_cast<rlim_t>(limits.openFiles);
      if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(127);
    }
    if (limits.addressSpace > 0) {
      struct rlimit memory {};
      memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(limits.addressSpace);
      if (setrlimit(RLIMIT_AS, &memory) != 0) _exit(127);
    }
    // Tested against 0 inclusive, unlike the limits above, because 0 is a valid mask.
    if (limits.fileModeMask >= 0) umask(static_cast<mode_t>(limits.fileModeMask));
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    // With a descriptor of the caller's, nothing is written to the output pipe and result.out
    // stays empty.
    dup2(limits.outputFd >= 0 ? limits.outputFd : outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(devNull);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    execve(binary, argv.data(), envp.data());
    _exit(127);
  }
  // The parent must give up its write ends, or the reading would never see the pipes close.
  close(outPipe[1]);
  close(errPipe[1]);
  return StartedRun{child, outPipe[0], errPipe[0], limits.timeoutSeconds};
}

RunResult FinishTfile(StartedRun& run) {
  RunResult result;
  // Output is read before the wait: a child blocked on a full pipe would never exit.
  CollectOutput(run.pid, run.outFd, run.errFd, run.timeoutSeconds, result);
  close(run.outFd);
  close(run.errFd);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Cleared so that the caller is not left with a process id and descriptors that may since belong
  // to something else.
  run = StartedRun{};
  // Death by a signal is told apart as the shell does it: SIGKILL, number 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

PseudoTerminal OpenPseudoTerminal(int columns) {
  PseudoTerminal pty;
  pty.Master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.Master < 0 || grantpt(pty.Master) != 0 || unlockpt(pty.Master) != 0)
    throw std::runtime_error("no pseudo-terminal");
  pty.Terminal = open(ptsname(pty.Master), O_RDWR | O_NOCTTY);
  if (pty.Terminal < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  // With 0 or fewer columns the window size is left as the system made it.
  if (columns > 0) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 25;
    if (ioctl(pty.Terminal, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ");
  }
  return pty;
}

// Read as UTC whatever the time zone of the tests, and given as decimal text ready for an
// environment variable.
std::string EpochOf(int year, int month, int day, int hour, int minute) {
  struct tm utc = CalendarTime(year, month, day, hour, minute, 0);
  return std::to_string(timegm(&utc));
}

// An empty text passes. A last line without its line end fails, even if it begins as a warning.
bool OnlyWarnings(const std::string& err) {
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    if (end == std::string::npos) return false;
    // 16 is the length of the prefix with its trailing blank; a shorter remainder simply compares
    // unequal.
    if (err.compare(start, 16, "tfile: warning: ") != 0) return false;
    start = end + 1;
  }
  return true;
}
