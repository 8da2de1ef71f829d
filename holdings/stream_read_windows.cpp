#include "holdings/stream_read.h"

#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

StreamRead readBuffered(std::FILE* stream, char* to, std::size_t size, std::size_t& got) {
  got = std::fread(to, 1, size, stream);
  if (got > 0) return StreamRead::got;
  return std::ferror(stream) ? StreamRead::failed : StreamRead::ended;
}

}  // namespace

StreamRead readAvailable(std::FILE* stream, char* to, std::size_t size, std::size_t& got) {
  got = 0;
  const int fd = _fileno(stream);
  if (fd < 0) return readBuffered(stream, to, size, got);
  // The runtime's low-level read takes the descriptor's text mode: a CRLF line end reads as LF,
  // and a byte 0x1A ends the file.
  const auto wanted = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
  const int read = _read(fd, to, wanted);
  if (read > 0) {
    got = static_cast<std::size_t>(read);
    return StreamRead::got;
  }
  return read == 0 ? StreamRead::ended : StreamRead::failed;
}
