/*
 * Turns POSIX read results into bytes, end or failure, retrying interrupted calls.
 */
#include "holdings/stream_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

int descriptorOf(std::FILE* stream) { return fileno(stream); }

StreamRead readDescriptor(int fd, char* to, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t read = ::read(fd, to, size);
    if (read > 0) {
      got = static_cast<std::size_t>(read);
      return StreamRead::got;
    }
    // A zero `size` can also end here, with bytes still unread.
    if (read == 0) return StreamRead::ended;
    if (errno != EINTR) return StreamRead::failed;
  }
}
