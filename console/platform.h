#ifndef CONSOLE_PLATFORM_H_
#define CONSOLE_PLATFORM_H_

#include <cstdint>

// Waits for one key press on the console before the program ends, after flushing standard output.
// On Windows the command processor's "pause" does it. Elsewhere "Press any key to continue . . . "
// is written; on a terminal a single key is read without echo and without waiting for Enter (Ctrl-C
// counts as a key), and the terminal's settings are put back as they were; when standard input is
// not a terminal, at most one character is consumed and the wait never blocks once input has
// ended. The line is then ended. Nothing is written to standard error.
void waitForKey();

// The memory, in bytes, that the program can take from the machine without pushing other work out:
// the physical memory available now where the system tells it, otherwise all physical memory,
// never more than the process can address. When the system tells neither, all it can address.
std::uint64_t availableMemoryBytes();

#endif  // CONSOLE_PLATFORM_H_
