#include "console/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "console/memory_limits.h"
#include "console/platform_system.h"
#include "console/unicode.h"
#include "holdings/stream_read.h"

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The system's conversion from the ANSI code page, for a file name that is not UTF-8 (and so
// not empty); false where the code page has no form for it.
bool decodeAnsi(std::string_view bytes, std::u16string& text) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size,
                             reinterpret_cast<wchar_t*>(text.data()), length) == length;
}

// Whether `byte` is a lead byte of the ANSI code page, whose character takes the byte after it.
bool isAnsiLeadByte(char byte) { return IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) != 0; }

// The units that console output is converted through, a piece at a time: a fixed buffer, so that
// writing to the console needs no memory. The program is single-threaded. Its size changes only
// how many writes a long line takes.
constexpr std::size_t kConsoleUnits = 4096;
char16_t consoleUnits[kConsoleUnits];

// Converts the first `runSize` bytes of `bytes`, none of which starts a UTF-8 sequence, from the
// ANSI code page into consoleUnits: as many whole characters as the buffer holds, the last with
// the byte after the run where it is a lead byte's second, which a double-byte code page may take
// from the ASCII range. Sets `units` to how many units it wrote, each byte as U+FFFD where the
// code page has no form for them, and returns how many bytes it took, at least one.
std::size_t ansiToConsoleUnits(std::string_view bytes, std::size_t runSize, std::size_t& units) {
  // A code page's character takes one byte, or two from a lead byte, and one unit: whole
  // characters up to the buffer's size are taken.
  std::size_t size = 0;
  while (size < runSize) {
    const std::size_t length = isAnsiLeadByte(bytes[size]) && size + 1 < bytes.size() ? 2 : 1;
    if (size + length > kConsoleUnits) break;
    size += length;
  }
  auto* const to = reinterpret_cast<wchar_t*>(consoleUnits);
  const int got = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(size), to, static_cast<int>(kConsoleUnits));
  if (got > 0) {
    units = static_cast<std::size_t>(got);
  } else {
    std::fill(consoleUnits, consoleUnits + size, u'\uFFFD');
    units = size;
  }
  return size;
}

// Writes `units` UTF-16 units from consoleUnits to the console.
bool writeConsoleUnits(HANDLE console, std::size_t units) {
  const auto* from = reinterpret_cast<const wchar_t*>(consoleUnits);
  for (std::size_t left = units; left > 0;) {
    DWORD wrote = 0;
    if (!WriteConsoleW(console, from, static_cast<DWORD>(left), &wrote, nullptr) || wrote == 0) {
      return false;
    }
    from += wrote;
    left -= wrote;
  }
  return true;
}

// Writes `bytes` to the console as characters: UTF-8 as itself, other bytes from the ANSI code
// page, a piece at a time through consoleUnits, each piece cut between two characters. The
// console's code pages are left as they are.
bool writeToConsole(HANDLE console, const char* bytes, std::size_t size) {
  std::string_view left(bytes, size);
  while (!left.empty()) {
    const ByteRun run = firstRun(left);
    std::size_t units = 0;
    const std::size_t taken =
        run.utf8 ? utf8ToUtf16(left.substr(0, run.size), consoleUnits, kConsoleUnits, units)
                 : ansiToConsoleUnits(left, run.size, units);
    if (!writeConsoleUnits(console, units)) return false;
    left.remove_prefix(taken);
  }
  return true;
}

// Lines typed at the console, read as the characters they are and given as UTF-8, with a line
// end of '\n'. Ctrl-Z at the start of a line ends the input, as it does for the C runtime.
class ConsoleLineInput : public std::streambuf {
 protected:
  int_type underflow() override {
    while (!typing_.ended) {
      DWORD got = 0;
      // The system writes the units; the code reads them only as the char16_t they are.
      if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), reinterpret_cast<wchar_t*>(units_), kUnits,
                        &got, nullptr) ||
          got == 0) {
        endConsoleTyping(typing_, bytes_);
      } else {
        takeConsoleUnits(typing_, std::u16string_view(units_, got), bytes_);
      }
      if (bytes_.empty()) continue;
      setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
      return traits_type::to_int_type(bytes_[0]);
    }
    return traits_type::eof();
  }

 private:
  // A line longer than this arrives in several reads, which takeConsoleUnits joins. A member of
  // the one static reader, off the stack.
  static constexpr DWORD kUnits = 2048;
  char16_t units_[kUnits];
  std::string bytes_;
  ConsoleTyping typing_;
};
// Standard output's console, or null when it is not one.
HANDLE outputConsole() {
  static const HANDLE console =
      isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ? GetStdHandle(STD_OUTPUT_HANDLE) : nullptr;
  return console;
}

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
  // Static, so that the probe of the memory the run may take takes none of it, and little of the
  // stack.
  static ULONG_PTR buffer[kIdsAt / sizeof(ULONG_PTR) + kMostListed];
  const auto bytes = static_cast<DWORD>(sizeof(buffer));
  auto* const list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer);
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

std::size_t readInput(char* to, std::size_t size) {
  std::size_t got = 0;
  return readDescriptor(0, to, size, got) == StreamRead::got ? got : 0;
}

// Redirected input is read a byte at a time here, as it always was.
bool inputIsSeekable() { return false; }

void giveBackInput(std::size_t) {}

std::streambuf* consoleLineInput() {
  if (!isConsole(GetStdHandle(STD_INPUT_HANDLE))) return nullptr;
  static ConsoleLineInput console;
  return &console;
}

bool outputShowsCharacters() { return outputConsole() != nullptr; }

std::size_t unfinishedCharacterTail(std::string_view bytes) {
  // The bytes that could begin a UTF-8 character count where they begin a character of the runs
  // as writeToConsole takes them (in which a lead byte of the code page takes the byte after it):
  // a double-byte character's second byte that looks like a UTF-8 lead is no such beginning.
  const std::size_t utf8 = unfinishedUtf8Tail(bytes);
  bool utf8Begins = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ByteRun run = firstRun(bytes.substr(at));
    if (run.utf8) {
      at += run.size;
      continue;
    }
    for (const std::size_t end = at + run.size; at < end;) {
      utf8Begins = utf8Begins || at == bytes.size() - utf8;
      if (!isAnsiLeadByte(bytes[at])) {
        ++at;
      } else if (at + 1 == bytes.size()) {
        // A lead byte without its second, kept with the UTF-8 sequence it may end.
        return utf8Begins ? utf8 : 1;
      } else {
        at += 2;
      }
    }
  }
  return utf8Begins ? utf8 : 0;
}

bool writeOutput(const char* bytes, std::size_t size) {
  // On a console, the bytes go out as characters.
  if (outputConsole() != nullptr) return writeToConsole(outputConsole(), bytes, size);
  while (size > 0) {
    const auto part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    const int wrote = _write(1, bytes, part);
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

std::FILE* openForReading(const std::string& name) {
  // Through the wide API, so that every name Windows allows opens, whatever the code pages.
  std::u16string wide;
  switch (fileNameToUtf16(name, wide)) {
    case NameForm::utf16:
      break;
    case NameForm::notUtf8:
      if (!decodeAnsi(name, wide)) return nullptr;
      break;
    case NameForm::none:
      return nullptr;
  }
  const std::wstring path(wide.begin(), wide.end());
  std::FILE* const file = _wfopen(path.c_str(), L"r");
  if (file == nullptr) return nullptr;
  // A folder does not open here, but should a system let it, it holds no lines.
  struct _stat64 status {};
  if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFDIR) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

void prepareStandardStreams() {}

void waitForKey(std::istream&, std::ostream& output) {
  output.flush();
  // Ctrl-C reaches every process on the console: while "pause" waits, this one ignores it, so
  // that it counts as a key there and the run's status survives.
  SetConsoleCtrlHandler(nullptr, TRUE);
  // The command's result does not matter: without a command processor there is nothing to wait on.
  (void)std::system("pause");
  SetConsoleCtrlHandler(nullptr, FALSE);
}

std::uint64_t systemMemoryRoom() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  std::uint64_t room = kNoLimit;
  if (GlobalMemoryStatusEx(&status)) {
    // What the process can still commit is bounded by the page file as well as by memory.
    room = std::min({status.ullAvailPhys, status.ullAvailVirtual, status.ullAvailPageFile});
  }
  room = std::min(room, jobRoom());
  return room;
}
