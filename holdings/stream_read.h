#ifndef HOLDINGS_STREAM_READ_H_
#define HOLDINGS_STREAM_READ_H_

#include <cstddef>
#include <cstdio>

// How one read of a stream ended.
enum class StreamRead { got, ended, failed };

// Reads from `stream` into `to`, at most `size` bytes, and sets `got` to how many: as many as
// the system has at once, which may be fewer than `size`, waiting only while it has none, so that
// a pipe or a terminal is never asked for bytes its writer has not sent yet. `ended` at the end
// of the stream, `failed` when reading fails (`got` is then 0). A file on disk is read through
// its descriptor in the platform's text mode, as stdio would read it; a stream without a
// descriptor (one in memory, say) is read with std::fread. Nothing may have been read from
// `stream` through stdio before, since what stdio holds would be skipped.
StreamRead readAvailable(std::FILE* stream, char* to, std::size_t size, std::size_t& got);

#endif  // HOLDINGS_STREAM_READ_H_
