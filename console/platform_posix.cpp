#include "console/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "console/memory_limits.h"
#include "console/platform_system.h"

bool readInputByte(char& byte) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

std::streambuf* consoleLineInput() { return nullptr; }

bool outputShowsCharacters() { return false; }

bool writeOutput(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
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

bool prepareStandardStreams() {
  bool outputOpen = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) outputOpen = false;
    // The lowest free descriptor is this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
  return outputOpen;
}

namespace {

// The terminal's settings before the wait and during it, for the signal handlers.
termios savedSettings{};
termios waitSettings{};

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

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

// Puts the terminal back, then ends the process as the signal would have. The handler was reset
// to the default on entry and the signal is not blocked, so raising it again ends the process.
extern "C" void restoreAndEnd(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
  raise(signalNumber);
}

extern "C" void applyWaitSettings(int) { tcsetattr(STDIN_FILENO, TCSANOW, &waitSettings); }

// Puts the terminal back and stops; on continuing, makes the wait's settings again.
extern "C" void restoreAndStop(int signalNumber) {
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
  raise(signalNumber);
  installHandler(SIGTSTP, restoreAndStop, kOneShot, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &waitSettings);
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
    if (!readInputByte(next)) return;
  }
}

// Reads one key from the terminal on standard input with echo, line editing, signal keys, flow
// control and literal-next off. Returns false when the terminal's settings cannot be read.
bool readKeyFromTerminal() {
  if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) return false;
  waitSettings = savedSettings;
  waitSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  waitSettings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  waitSettings.c_cc[VMIN] = 1;
  waitSettings.c_cc[VTIME] = 0;

  struct sigaction oldEnding[std::size(kEndingSignals)];
  struct sigaction oldStop {};
  struct sigaction oldContinue {};
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    installHandler(kEndingSignals[i], restoreAndEnd, kOneShot, &oldEnding[i]);
  }
  installHandler(SIGTSTP, restoreAndStop, kOneShot, &oldStop);
  // Without SA_RESTART, so that the read sees the interruption and is tried again.
  installHandler(SIGCONT, applyWaitSettings, 0, &oldContinue);

  if (tcsetattr(STDIN_FILENO, TCSANOW, &waitSettings) == 0) {
    char first = 0;
    if (readInputByte(first)) readRestOfKey(static_cast<unsigned char>(first));
  }
  // Anything still pending is dropped, so that it does not reach the shell.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);

  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &oldEnding[i], nullptr);
  }
  sigaction(SIGTSTP, &oldStop, nullptr);
  sigaction(SIGCONT, &oldContinue, nullptr);
  return true;
}

}  // namespace

void waitForKey(std::istream& input, std::ostream& output) {
  output << "Press any key to continue . . . " << std::flush;
  if (!isatty(STDIN_FILENO) || !readKeyFromTerminal()) {
    if (input.good()) input.get();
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
