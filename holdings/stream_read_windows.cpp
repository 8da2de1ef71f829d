#include "holdings/stream_read.h"

#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdio>

int descriptorOf(std::FILE* stream) { return _fileno(stream); }

StreamRead readDescriptor(int fd, char* to, std::size_t size, std::size_t& got) {
  got = 0;
  // The runtime's low-level read takes at most INT_MAX bytes; a larger buffer is filled by the
  // next reads, so the cap changes only how many there are.
  const auto wanted = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
  const int read = _read(fd, to, wanted);
  if (read > 0) {
    got = static_cast<std::size_t>(read);
    return StreamRead::got;
  }
  return read == 0 ? StreamRead::ended : StreamRead::failed;
}
