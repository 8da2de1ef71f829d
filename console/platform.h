#ifndef CONSOLE_PLATFORM_H_
#define CONSOLE_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

// The pieces of the program that differ between systems: the console's two streams, opening the
// holdings file, the wait for a key and the memory the run may use.

// Makes a write to standard output that cannot be done fail instead of ending the process: on
// POSIX systems SIGPIPE and SIGXFSZ are ignored for the run, so that a pipe whose reader has gone,
// or a file that has reached the process's file-size limit, fails the write as on Windows. A
// closed standard stream needs nothing: a closed output fails every write, a closed input reads
// as ended, and no file the run opens is ever written.
void prepareStandardStreams();

// Standard input as a stream buffer from which whatever the program does not take stays there
// for the next reader: a pipe or a terminal is read one byte at a time; a regular file is read
// in blocks, and synchronizing the buffer (pubsync) sets the file's offset back to just after
// what the program took. A read that a signal interrupts is tried again, one that would block
// waits for input, and a read error counts as the end of the input.
std::streambuf& consoleInput();

// Standard output as a stream buffer that holds what is written until it is flushed, then writes
// it whole, waiting while a non-blocking descriptor is full. Once a write fails (a full disk, a
// closed descriptor, a pipe whose reader has gone, an I/O error), every later one fails at once,
// so the stream that uses it goes bad.
std::streambuf& consoleOutput();

// Opens the named file for reading in text mode, or returns null when it cannot be opened as a
// file: a name with a NUL byte (the system would see only the part before it) or a folder.
std::FILE* openForReading(const std::string& name);

// Waits for one key press on the console before the program ends, after flushing `output`. On
// Windows the command processor's "pause" does it. Elsewhere "Press any key to continue . . . "
// is written to `output`; on a terminal one key is read, without echo and without waiting for
// Enter, with Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-V counting as keys; all the bytes of that key are
// taken (an arrow key's escape sequence, a character's UTF-8 bytes) and anything else typed by
// then is discarded, so nothing reaches the shell. The terminal's settings are put back as they
// were, also when a signal ends the process during the wait (every signal that can be caught and
// whose default action ends the process: TERM, HUP, INT, QUIT, USR1, USR2, ALRM, VTALRM, PROF,
// XCPU, SYS, TRAP, the crash signals SEGV, BUS, FPE, ILL and ABRT, and, where the system
// has them, PWR, STKFLT, IO and the real-time signals), which then ends it as it would have; and
// they are made again when the process continues after being stopped. When standard input is not
// a terminal, at most one character is taken from `input`: its first byte and the UTF-8
// continuation bytes that the first announces, as far as they follow it; none once the input has
// ended. The line is then ended.
void waitForKey(std::istream& input, std::ostream& output);

// The memory, in bytes, that the run may take, less a reserve for what the run takes beside the
// table. On POSIX systems it is the least of the memory available on the machine, the room left
// under the process's address-space and data limits, and the room left in its memory control
// group. On Windows it is the least of the physical memory available, the address space left,
// what the process can still commit, and the room under its job object's limits: the limit for
// each process less what this one has committed, and the limit for the whole job less what the
// job's processes have committed. When the system tells none of these, all the process can
// address.
std::uint64_t availableMemoryBytes();

#endif  // CONSOLE_PLATFORM_H_
