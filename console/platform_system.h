#ifndef CONSOLE_PLATFORM_SYSTEM_H_
#define CONSOLE_PLATFORM_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

// What each system's file (platform_posix.cpp, platform_windows.cpp) gives the part of the
// platform code that both share (platform.cpp). Only the platform code includes this.

// Reads up to `size` bytes of standard input into `to`, as many as one read gives, and returns
// how many: 0 at its end or on an error. A read that a signal interrupts is tried again, and one
// that would block (a descriptor left non-blocking) waits until there is input.
std::size_t readInput(char* to, std::size_t size);

// Whether standard input is a regular file, whose offset can be set back: only there may the
// program read ahead of what it takes.
bool inputIsSeekable();

// Sets standard input's offset back by `bytes`, read ahead of what the program took.
void giveBackInput(std::size_t bytes);

// The system's own reader of the lines typed at a console, when standard input is a console
// whose lines must be read as characters (Windows); null when standard input is read as bytes.
std::streambuf* consoleLineInput();

// Whether standard output is a console that shows characters, on which a character cut at the
// end of one write would be shown broken.
bool outputShowsCharacters();

// How many bytes at the end of `bytes` begin a character that the bytes after them complete, as
// the console that standard output shows reads them: a UTF-8 sequence cut short and, on Windows,
// a lead byte of the ANSI code page without its second. Written alone, they would show broken.
std::size_t unfinishedCharacterTail(std::string_view bytes);

// Writes all of `bytes` to standard output, trying again when a signal interrupts and waiting
// while a non-blocking descriptor is full; false when a write fails.
bool writeOutput(const char* bytes, std::size_t size);

// The memory the run may take before the reserve for what it does not count: the least of the
// limits that availableMemoryBytes lists for this system, or UINT64_MAX when it tells none.
std::uint64_t systemMemoryRoom();

#endif  // CONSOLE_PLATFORM_SYSTEM_H_
