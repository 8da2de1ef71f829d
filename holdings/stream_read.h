#ifndef HOLDINGS_STREAM_READ_H_
#define HOLDINGS_STREAM_READ_H_

#include <cstddef>
#include <cstdio>

// Reading what a stream has at once; one file for each system (stream_read_posix.cpp,
// stream_read_windows.cpp) gives the two calls that differ.

// How one read of a stream ended.
enum class StreamRead { got, ended, failed };

// The system descriptor that `stream`, a stream on a file, reads from.
int descriptorOf(std::FILE* stream);

// Reads from descriptor `fd` into `to`, at most `size` bytes, and sets `got` to how many: as many
// as the system has at once, which may be fewer than `size`, waiting only while it has none, so
// that a pipe or a terminal is never asked for bytes its writer has not sent yet. A read that a
// signal interrupts is tried again. `ended` at the end of the stream, `failed` when reading fails
// (`got` is then 0, and errno says why: EAGAIN for a non-blocking descriptor that has nothing
// yet). The descriptor's text mode, where the system has one, is kept: on Windows a CRLF line end
// reads as LF and a byte 0x1A ends the file, as stdio would read it. This is the one read loop
// of each system, for the holdings file and for typed input alike.
StreamRead readDescriptor(int fd, char* to, std::size_t size, std::size_t& got);

#endif  // HOLDINGS_STREAM_READ_H_
