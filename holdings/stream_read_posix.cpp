#include "holdings/stream_read.h"

#include <unistd.h>

#include <cerrno>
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
  const int fd = fileno(stream);
  if (fd < 0) return readBuffered(stream, to, size, got);
  for (;;) {
    const ssize_t read = ::read(fd, to, size);
    if (read > 0) {
      got = static_cast<std::size_t>(read);
      return StreamRead::got;
    }
    if (read == 0) return StreamRead::ended;
    if (errno != EINTR) return StreamRead::failed;
  }
}
