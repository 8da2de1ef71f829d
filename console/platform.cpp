#include "console/platform.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#endif

namespace {

std::uint64_t addressable(std::uint64_t bytes) {
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max());
  return bytes < limit ? bytes : limit;
}

}  // namespace

#ifdef _WIN32

void waitForKey() {
  std::cout.flush();
  // The command's result does not matter: without a command processor there is nothing to wait on.
  (void)std::system("pause");
}

std::uint64_t availableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return addressable(UINT64_MAX);
  const std::uint64_t physical = status.ullAvailPhys;
  const std::uint64_t virtualSpace = status.ullAvailVirtual;
  return addressable(physical < virtualSpace ? physical : virtualSpace);
}

#else

namespace {

// Reads one key from the terminal on standard input in non-canonical mode with echo and signal
// keys off, so that Ctrl-C is read as a key rather than ending the process with the terminal
// left changed. Returns false when the terminal's settings cannot be read.
bool readKeyFromTerminal() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return true;
}

}  // namespace

void waitForKey() {
  std::cout << "Press any key to continue . . . " << std::flush;
  if (!isatty(STDIN_FILENO) || !readKeyFromTerminal()) std::cin.get();
  std::cout << '\n' << std::flush;
}

std::uint64_t availableMemoryBytes() {
  // MemAvailable counts the page cache the kernel would give up, which free memory alone does not.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kibibytes = 0;
  while (meminfo >> key >> kibibytes) {
    if (key == "MemAvailable:") return addressable(kibibytes * 1024);
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return addressable(UINT64_MAX);
  return addressable(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

#endif
