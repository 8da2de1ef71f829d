#include "console/platform.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "console/memory_limits.h"
#include "console/platform_system.h"
#include "console/unicode.h"
#include "holdings/stream_read.h"

namespace {

// Waits until `fd` is ready for `events`, for a descriptor that said it would block. A wait that
// a signal or a failure ends leaves the caller to try its call again, as after a wait that ends.
void waitUntilReady(int fd, short events) {
  pollfd ready{.fd = fd, .events = events, .revents = {}};
  poll(&ready, 1, -1);
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

std::size_t readInput(char* to, std::size_t size) {
  for (;;) {
    std::size_t got = 0;
    switch (readDescriptor(STDIN_FILENO, to, size, got)) {
      case StreamRead::got:
        return got;
      case StreamRead::ended:
        return 0;
      case StreamRead::failed:
        if (!wouldBlock(errno)) return 0;
        waitUntilReady(STDIN_FILENO, POLLIN);
        break;
    }
  }
}

bool inputIsSeekable() {
  struct stat status {};
  return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) &&
         lseek(STDIN_FILENO, 0, SEEK_CUR) != -1;
}

void giveBackInput(std::size_t bytes) { lseek(STDIN_FILENO, -static_cast<off_t>(bytes), SEEK_CUR); }

std::streambuf* consoleLineInput() { return nullptr; }

bool outputShowsCharacters() { return false; }

std::size_t unfinishedCharacterTail(std::string_view bytes) { return unfinishedUtf8Tail(bytes); }

bool writeOutput(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && wouldBlock(errno)) {
      waitUntilReady(STDOUT_FILENO, POLLOUT);
      continue;
    }
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

std::FILE* openForReading(const std::string& name) {
  // The system would see only the part of the name before a NUL byte.
  if (name.find('\0') != std::string::npos) return nullptr;
  std::FILE* const file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return nullptr;
  // A folder opens here, but holds no lines.
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

void prepareStandardStreams() {
  // A reader that has gone, or a file grown to the process's file-size limit, makes a write fail
  // (EPIPE, EFBIG), and the run goes on to its end with its output taken as lost.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

namespace {

// The wait's prompt.
constexpr char kWaitPrompt[] = "Press any key to continue . . . ";

// The wait's signal handlers below follow one rule: a handler makes only async-signal-safe calls
// (tcsetattr, raise, sigaction, write), keeps errno as it found it where it returns, and reads
// and writes nothing but the wait's state.

// The signals that can be caught and whose default action ends the process: during the wait each
// puts the terminal back first. Not PIPE and XFSZ, which the run ignores.
constexpr int kEndingSignals[] = {
    // Asked for by a person or another program.
    SIGTERM,
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    // Timers and limits that the process, or whoever started it, has set.
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
    // Faults of the process, as when it is sent one by hand.
    SIGSYS,
    SIGTRAP,
    SIGSEGV,
    SIGBUS,
    SIGFPE,
    SIGILL,
    SIGABRT,
// The machine's own, where the system has them.
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef __linux__
    // Elsewhere SIGIO is ignored by default.
    SIGIO,
#endif
};

// The fixed signals above, the real-time ones where the system has them, then SIGTSTP and SIGCONT.
constexpr std::size_t kMostHandledSignals = std::size(kEndingSignals) + 64 + 2;

// A signal whose handler the wait sets, and the action that handler replaced, given back after.
struct HandledSignal {
  int number = 0;
  struct sigaction replaced {};
};

// The wait's whole state, which its signal handlers share with it. Static rather than on the
// stack, where the table alone would take some 14 KiB: the wait must work with a small one.
struct WaitState {
  // The terminal's settings before the wait, put back when it ends, and during it.
  termios savedSettings{};
  termios waitSettings{};
  // Whether standard output is a terminal during the wait, where the prompt is drawn again.
  bool promptOnTerminal = false;
  // Set while the run stops itself for SIGTSTP, until it has continued.
  volatile sig_atomic_t stoppedItself = 0;
  HandledSignal handled[kMostHandledSignals];
  std::size_t handledCount = 0;
};

WaitState waitState;

// Handlers that end or stop the process are reset to the default as they run, and do not block
// their signal, so that raising it again takes effect at once.
constexpr int kOneShot = static_cast<int>(SA_RESETHAND | SA_NODEFER);

void installHandler(int signalNumber, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, old);
}

// Sets `handler` for `signalNumber` for the wait, keeping the action it replaces in the table.
void handleDuringWait(int signalNumber, void (*handler)(int), int flags) {
  assert(waitState.handledCount < kMostHandledSignals);
  HandledSignal& entry = waitState.handled[waitState.handledCount++];
  entry.number = signalNumber;
  installHandler(signalNumber, handler, flags, &entry.replaced);
}

// Puts the terminal back, then ends the process as the signal would have. The handler was reset
// to the default on entry and the signal is not blocked, so raising it again ends the process.
extern "C" void restoreAndEnd(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSANOW, &waitState.savedSettings);
  raise(signalNumber);
}

// Whether the terminal's settings are the wait's own: a shell that has had the terminal while
// the run was stopped has put its own there.
bool inWaitSettings() {
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) != 0) return true;
  const termios& own = waitState.waitSettings;
  return now.c_lflag == own.c_lflag && now.c_iflag == own.c_iflag &&
         now.c_cc[VMIN] == own.c_cc[VMIN] && now.c_cc[VTIME] == own.c_cc[VTIME];
}

// On continuing after a stop, makes the wait's settings again and, on a terminal, writes its
// prompt again: the shell has written its own lines meanwhile, and a person must see that a key
// is still awaited. A SIGCONT that finds the run never stopped and the terminal as the wait left
// it changes nothing on the screen.
extern "C" void resumeWait(int) {
  const int savedErrno = errno;
  const bool stopped = waitState.stoppedItself != 0 || !inWaitSettings();
  waitState.stoppedItself = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &waitState.waitSettings);
  if (stopped && waitState.promptOnTerminal) {
    // On a line of its own. Nothing is left to do if a write fails: the prompt was written once.
    if (write(STDOUT_FILENO, "\n", 1) == 1) {
      const ssize_t ignored = write(STDOUT_FILENO, kWaitPrompt, sizeof(kWaitPrompt) - 1);
      static_cast<void>(ignored);
    }
  }
  errno = savedErrno;
}

// Puts the terminal back and stops; on continuing, makes the wait's settings again.
extern "C" void restoreAndStop(int signalNumber) {
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &waitState.savedSettings);
  waitState.stoppedItself = 1;
  raise(signalNumber);
  installHandler(SIGTSTP, restoreAndStop, kOneShot, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &waitState.waitSettings);
  errno = savedErrno;
}

// Takes the bytes that come with a key's first one: an escape sequence, or the rest of a UTF-8
// character. They are sent together, so whatever arrives within a short while belongs to it.
void readRestOfKey(unsigned char first) {
  if (first != 0x1B && first < 0xC0) return;
  for (;;) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int polled = poll(&ready, 1, 50);
    if (polled < 0 && errno == EINTR) continue;
    // Only bytes to read belong to the key: a hang-up, an error or a descriptor that the system
    // says is not valid for polling (as some do for a terminal) ends the key.
    if (polled <= 0 || (ready.revents & POLLIN) == 0) return;
    char next = 0;
    if (readInput(&next, 1) == 0) return;
  }
}

// Reads one key from the terminal on standard input with echo, line editing, signal keys, flow
// control and literal-next off. Returns false when the terminal's settings cannot be read.
bool readKeyFromTerminal() {
  if (tcgetattr(STDIN_FILENO, &waitState.savedSettings) != 0) return false;
  termios& settings = waitState.waitSettings;
  settings = waitState.savedSettings;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  // A read of the one byte it asks for returns with that byte, whatever the inter-byte timer.
  settings.c_cc[VMIN] = 1;
  waitState.promptOnTerminal = isatty(STDOUT_FILENO) != 0;

  waitState.handledCount = 0;
  for (const int signalNumber : kEndingSignals) {
    handleDuringWait(signalNumber, restoreAndEnd, kOneShot);
  }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // The table keeps its last two entries for SIGTSTP and SIGCONT.
  for (int signalNumber = SIGRTMIN;
       signalNumber <= SIGRTMAX && waitState.handledCount + 2 < kMostHandledSignals;
       ++signalNumber) {
    handleDuringWait(signalNumber, restoreAndEnd, kOneShot);
  }
#endif
  handleDuringWait(SIGTSTP, restoreAndStop, kOneShot);
  // Without SA_RESTART, so that the read sees the interruption and is tried again.
  handleDuringWait(SIGCONT, resumeWait, 0);

  if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) {
    char first = 0;
    if (readInput(&first, 1) == 1) readRestOfKey(static_cast<unsigned char>(first));
  }
  // Anything still pending is dropped, so that it does not reach the shell.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &waitState.savedSettings);

  for (std::size_t i = 0; i < waitState.handledCount; ++i) {
    sigaction(waitState.handled[i].number, &waitState.handled[i].replaced, nullptr);
  }
  return true;
}

}  // namespace

namespace {

// Takes one character from `input`: its first byte, and the UTF-8 continuation bytes that a first
// byte from 0xC0 on announces, as far as they follow it. What was read ahead of it goes back.
void takeCharacter(std::istream& input) {
  std::streambuf* const typed = input.rdbuf();
  using Traits = std::istream::traits_type;
  const Traits::int_type first = typed->sbumpc();
  if (Traits::eq_int_type(first, Traits::eof())) return;
  const auto lead = static_cast<unsigned char>(Traits::to_char_type(first));
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (int taken = 1; taken < length; ++taken) {
    const Traits::int_type next = typed->sgetc();
    if (Traits::eq_int_type(next, Traits::eof()) ||
        (static_cast<unsigned char>(Traits::to_char_type(next)) & 0xC0) != 0x80) {
      break;
    }
    typed->sbumpc();
  }
  typed->pubsync();
}

}  // namespace

void waitForKey(std::istream& input, std::ostream& output) {
  output << kWaitPrompt << std::flush;
  if (!isatty(STDIN_FILENO) || !readKeyFromTerminal()) {
    if (input.good()) takeCharacter(input);
  }
  output << '\n' << std::flush;
}

std::uint64_t systemMemoryRoom() {
  std::uint64_t physical = kNoLimit;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  ProcessLimits limits;
  // Not every system has both limits (OpenBSD has no RLIMIT_AS).
  const std::pair<int, std::uint64_t*> kinds[] = {
#ifdef RLIMIT_AS
      {RLIMIT_AS, &limits.addressSpace},
#endif
#ifdef RLIMIT_DATA
      {RLIMIT_DATA, &limits.data},
#endif
  };
  for (const auto& [resource, value] : kinds) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      *value = static_cast<std::uint64_t>(limit.rlim_cur);
    }
  }
  return memoryRoom("/", physical, limits);
}
