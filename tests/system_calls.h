#ifndef TESTS_SYSTEM_CALLS_H_
#define TESTS_SYSTEM_CALLS_H_

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// What a process is doing, as Linux's /proc shows it, and what a pipe holds, so that a test can
// wait for the state that the program is in rather than for a while.

// Waits until `reached()` is true, and returns true; false once `possible()` says that it can no
// longer come, as when the process it waits for has ended. The system tells no one when such a
// state changes, so it is looked at again each time this thread gets the processor back. No timer
// ends the wait: a program that never gets there is ended by the test's own time limit.
template <typename Reached, typename Possible>
bool waitFor(Reached reached, Possible possible) {
  while (!reached()) {
    if (!possible()) return false;
    std::this_thread::yield();
  }
  return true;
}

// The state of process `pid` as /proc/PID/stat shows it ('R' running, 'S' asleep, 'Z' a zombie
// and so on), or 0 when the system does not show it, as when the process is gone.
inline char processState(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return 0;
  // The state follows the command's name, which ends with the last ')'.
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return 0;
  return stat[nameEnd + 2];
}

// Whether process `pid` has not ended: it still exists and, where the system shows its state,
// is no zombie.
inline bool isAlive(pid_t pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  const char state = processState(pid);
  return state != 'Z' && state != 'X';
}

// The number of the system call that `pid` waits in (/proc/PID/syscall), or -1 when it is
// running or the system does not tell.
inline long systemCallOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(file >> number)) return -1;
  return number;
}

// Whether this system shows what a process is waiting in.
inline bool showsSystemCalls() {
  std::ifstream file("/proc/self/syscall");
  std::string first;
  return static_cast<bool>(file >> first);
}

// Whether `number` is a system call that waits for a descriptor to be ready.
inline bool isPoll(long number) {
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
#ifdef SYS_ppoll
  if (number == SYS_ppoll) return true;
#endif
  return false;
}

// Waits until `pid` waits in poll; false when it ended first.
inline bool waitsInPoll(pid_t pid) {
  return waitFor([pid] { return isPoll(systemCallOf(pid)); }, [pid] { return isAlive(pid); });
}

// Waits until `pid` waits in system call `number`; false when it ended first.
inline bool waitsIn(pid_t pid, long number) {
  return waitFor([pid, number] { return systemCallOf(pid) == number; },
                 [pid] { return isAlive(pid); });
}

// Whether signal `number` is pending for `pid`, sent but not yet taken (/proc/PID/status).
inline bool signalPending(pid_t pid, int number) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
    unsigned long long mask = 0;
    std::istringstream(line.substr(7)) >> std::hex >> mask;
    if ((mask >> (number - 1) & 1) != 0) return true;
  }
  return false;
}

// Waits until signal `number`, sent to `pid`, has been taken, and `pid` waits in a system call
// again (in poll, when `inPoll`); false when it ended first.
inline bool tookSignalAndWaits(pid_t pid, int number, bool inPoll) {
  return waitFor(
      [pid, number, inPoll] {
        const long call = signalPending(pid, number) ? -1 : systemCallOf(pid);
        return inPoll ? isPoll(call) : call >= 0;
      },
      [pid] { return isAlive(pid); });
}

// Waits until the pipe that `fd` writes to holds nothing: its reader has taken all that was
// written; false when the pipe has no reader left, which could take the rest.
inline bool readerTookAll(int fd) {
  return waitFor(
      [fd] {
        int held = 0;
        return ioctl(fd, FIONREAD, &held) == 0 && held == 0;
      },
      [fd] {
        // A pipe's write end reports an error, or a hang-up, once every read end is closed.
        pollfd end{.fd = fd, .events = 0, .revents = 0};
        return poll(&end, 1, 0) >= 0 && (end.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
      });
}

#endif  // TESTS_SYSTEM_CALLS_H_
