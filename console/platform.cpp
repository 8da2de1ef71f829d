#include "console/platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/memory_limits.h"
#include "console/unicode.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

std::uint64_t addressable(std::uint64_t bytes) {
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max());
  return bytes < limit ? bytes : limit;
}

// What the run takes beside what its budget counts (the streams' buffers, the C library's own,
// the stack, the allocator's bookkeeping) is kept back from the budget: a fixed part, and a part
// in proportion for the allocator's rounding and the pieces it cannot give back.
std::uint64_t lessReserve(std::uint64_t room) {
  const std::uint64_t reserve = (std::uint64_t{1} << 20) + room / 16;
  return room > reserve ? room - reserve : 0;
}

// Reads and writes one system descriptor; the few calls that differ between systems.
#ifdef _WIN32
using Count = int;
Count readSome(int fd, char* to, std::size_t size) {
  return _read(fd, to, static_cast<unsigned>(size));
}
Count writeSome(int fd, const char* from, std::size_t size) {
  return _write(fd, from, static_cast<unsigned>(size));
}
bool interrupted() { return false; }

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The system's conversion from the ANSI code page, for bytes that are not UTF-8.
bool decodeAnsi(std::string_view bytes, std::u16string& text) {
  text.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size,
                             reinterpret_cast<wchar_t*>(text.data()), length) == length;
}

// Writes `bytes` to the console as characters: UTF-8 as itself, other bytes from the ANSI code
// page. The console's code pages are left as they are.
bool writeToConsole(HANDLE console, const char* bytes, std::size_t size) {
  const std::u16string text = textToShow(std::string_view(bytes, size), decodeAnsi);
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  for (std::size_t left = text.size(); left > 0;) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
    DWORD wrote = 0;
    if (!WriteConsoleW(console, units, chunk, &wrote, nullptr) || wrote == 0) return false;
    units += wrote;
    left -= wrote;
  }
  return true;
}

// Lines typed at the console, read as the characters they are and given as UTF-8, with a line
// end of '\n'. Ctrl-Z at the start of a line ends the input, as it does for the C runtime.
class ConsoleLineInput : public std::streambuf {
 protected:
  int_type underflow() override {
    while (!ended_) {
      wchar_t units[2048];
      DWORD got = 0;
      if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), units, 2048, &got, nullptr) || got == 0) {
        ended_ = true;
        break;
      }
      std::u16string text = pendingUnit_;
      text.append(reinterpret_cast<const char16_t*>(units), got);
      pendingUnit_.clear();
      // A surrogate pair cut between two reads is kept whole.
      if (text.back() >= 0xD800 && text.back() <= 0xDBFF) {
        pendingUnit_ = text.back();
        text.pop_back();
      }
      if (atLineStart_ && !text.empty() && text[0] == 0x1A) {
        ended_ = true;
        break;
      }
      bytes_.clear();
      for (const char byte : utf16ToUtf8(text)) {
        if (byte == '\n' && !bytes_.empty() && bytes_.back() == '\r') bytes_.pop_back();
        bytes_.push_back(byte);
      }
      if (bytes_.empty()) continue;
      atLineStart_ = bytes_.back() == '\n';
      setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
      return traits_type::to_int_type(bytes_[0]);
    }
    return traits_type::eof();
  }

 private:
  std::string bytes_;
  std::u16string pendingUnit_;
  bool atLineStart_ = true;
  bool ended_ = false;
};
#else
using Count = ssize_t;
Count readSome(int fd, char* to, std::size_t size) { return read(fd, to, size); }
Count writeSome(int fd, const char* from, std::size_t size) { return write(fd, from, size); }
bool interrupted() { return errno == EINTR; }
#endif

// Reads one byte of standard input, trying again when a signal interrupts; false at its end or
// on an error.
bool readInputByte(char& byte) {
  for (;;) {
    const Count got = readSome(0, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && interrupted()) continue;
    return false;
  }
}

// Reads standard input one byte per call, so that nothing is read ahead of what is used.
class ByteInput : public std::streambuf {
 protected:
  int_type underflow() override {
    if (!readInputByte(byte_)) return traits_type::eof();
    setg(&byte_, &byte_, &byte_ + 1);
    return traits_type::to_int_type(byte_);
  }

 private:
  char byte_ = 0;
};

// Holds output until it is flushed, then writes it whole to standard output. On a Windows
// console, the bytes go out as characters.
class HeldOutput : public std::streambuf {
 public:
  HeldOutput() {
    setp(held_, held_ + sizeof(held_));
#ifdef _WIN32
    if (isConsole(GetStdHandle(STD_OUTPUT_HANDLE))) console_ = GetStdHandle(STD_OUTPUT_HANDLE);
#endif
  }

 protected:
  int_type overflow(int_type c) override {
    if (!writeHeld(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  // Everything goes through the buffer, so that a character cut at its end waits for the rest.
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    std::streamsize done = 0;
    while (done < size) {
      if (pptr() == epptr() && !writeHeld(false)) return done;
      const auto part = std::min(size - done, static_cast<std::streamsize>(epptr() - pptr()));
      traits_type::copy(pptr(), text + done, static_cast<std::size_t>(part));
      pbump(static_cast<int>(part));
      done += part;
    }
    return size;
  }

  int sync() override { return writeHeld(true) ? 0 : -1; }

 private:
  // Writes what is held. Unless the stream is being flushed, the start of a character that the
  // next bytes complete is kept back, so that a console shows it whole.
  bool writeHeld(bool flushing) {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    std::size_t kept = 0;
    if (console_ != nullptr && !flushing) {
      kept = unfinishedUtf8Tail(std::string_view(pbase(), size));
    }
    const bool written = writeAll(pbase(), size - kept);
    traits_type::move(held_, pbase() + (size - kept), kept);
    setp(held_, held_ + sizeof(held_));
    pbump(static_cast<int>(kept));
    return written;
  }

  bool writeAll(const char* bytes, std::size_t size) {
#ifdef _WIN32
    if (console_ != nullptr) {
      if (!failed_ && size > 0 && !writeToConsole(console_, bytes, size)) failed_ = true;
      return !failed_;
    }
#endif
    while (!failed_ && size > 0) {
      const Count wrote = writeSome(1, bytes, size);
      if (wrote < 0 && interrupted()) continue;
      if (wrote <= 0) {
        failed_ = true;
        break;
      }
      bytes += wrote;
      size -= static_cast<std::size_t>(wrote);
    }
    return !failed_;
  }

  char held_[1 << 16];
  bool failed_ = false;
  // The console that standard output is, or null.
  void* console_ = nullptr;
};

}  // namespace

std::streambuf& consoleInput() {
#ifdef _WIN32
  if (isConsole(GetStdHandle(STD_INPUT_HANDLE))) {
    static ConsoleLineInput console;
    return console;
  }
#endif
  static ByteInput input;
  return input;
}

std::streambuf& consoleOutput() {
  static HeldOutput output;
  return output;
}

std::FILE* openForReading(const std::string& name) {
#ifdef _WIN32
  // Through the wide API, so that every name Windows allows opens, whatever the code pages.
  std::u16string wide;
  if (!fileNameToUtf16(name, decodeAnsi, wide)) return nullptr;
  const std::wstring path(wide.begin(), wide.end());
  std::FILE* file = _wfopen(path.c_str(), L"r");
#else
  if (name.find('\0') != std::string::npos) return nullptr;
  const std::string path = name;
  std::FILE* file = std::fopen(path.c_str(), "r");
#endif
  if (file == nullptr) return nullptr;
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::path(path), error)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

#ifdef _WIN32

bool prepareStandardStreams() { return true; }

void waitForKey(std::istream&, std::ostream& output) {
  output.flush();
  // Ctrl-C reaches every process on the console: while "pause" waits, this one ignores it, so
  // that it counts as a key there and the run's status survives.
  SetConsoleCtrlHandler(nullptr, TRUE);
  // The command's result does not matter: without a command processor there is nothing to wait on.
  (void)std::system("pause");
  SetConsoleCtrlHandler(nullptr, FALSE);
}

namespace {

// The memory that `process` has committed, or 0 when the system does not tell.
std::uint64_t committedBy(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters))) {
    return 0;
  }
  return counters.PrivateUsage;
}

// The memory committed by all the processes of this process's job; `peak`, the most the job has
// used, when they cannot all be looked at.
std::uint64_t jobCommitted(std::uint64_t peak) {
  constexpr std::size_t kMostListed = 1024;
  constexpr std::size_t kIdsAt = offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList);
  std::vector<ULONG_PTR> buffer(kIdsAt / sizeof(ULONG_PTR) + kMostListed);
  const auto bytes = static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR));
  auto* const list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!QueryInformationJobObject(nullptr, JobObjectBasicProcessIdList, list, bytes, nullptr) ||
      list->NumberOfProcessIdsInList < list->NumberOfAssignedProcesses) {
    return peak;
  }
  std::uint64_t total = 0;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
    const ULONG_PTR id = buffer[kIdsAt / sizeof(ULONG_PTR) + i];
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return peak;
    total += committedBy(process);
    CloseHandle(process);
  }
  return total;
}

// The room left under the memory limits of the job this process is in, if any: its limit for
// each process, less what this one has committed, and its limit for the whole job, less what
// the job's processes have committed.
std::uint64_t jobRoom() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits), nullptr)) {
    return kNoLimit;
  }
  const DWORD flags = limits.BasicLimitInformation.LimitFlags;
  std::uint64_t room = kNoLimit;
  if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
    room = std::min(room, roomUnder(limits.ProcessMemoryLimit, committedBy(GetCurrentProcess())));
  }
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
    room = std::min(room, roomUnder(limits.JobMemoryLimit, jobCommitted(limits.PeakJobMemoryUsed)));
  }
  return room;
}

}  // namespace

std::uint64_t availableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  std::uint64_t room = kNoLimit;
  if (GlobalMemoryStatusEx(&status)) {
    // What the process can still commit is bounded by the page file as well as by memory.
    room = std::min({status.ullAvailPhys, status.ullAvailVirtual, status.ullAvailPageFile});
  }
  room = std::min(room, jobRoom());
  return addressable(lessReserve(room));
}

#else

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

std::uint64_t availableMemoryBytes() {
  std::uint64_t room = availableMachineBytes("/");
  if (room == kNoLimit) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
      room = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
  }
  const ProcessSizes sizes = processSizes("/");
  // Not every system has both limits (OpenBSD has no RLIMIT_AS).
  const std::pair<int, std::uint64_t> limits[] = {
#ifdef RLIMIT_AS
      {RLIMIT_AS, sizes.addressSpace},
#endif
#ifdef RLIMIT_DATA
      {RLIMIT_DATA, sizes.data},
#endif
  };
  for (const auto& [resource, used] : limits) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    room = std::min(room, roomUnder(static_cast<std::uint64_t>(limit.rlim_cur), used));
  }
  room = std::min(room, controlGroupRoom("/"));
  return addressable(lessReserve(room));
}

#endif
