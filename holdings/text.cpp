#include "holdings/text.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Writes the length header of a stored form of a text of `length` bytes at `to`; returns its size.
std::size_t writeHeader(char* to, std::size_t length) {
  // Length 254 is the single byte 254; length 255 already takes nine bytes, as byte 255 is the
  // mark.
  if (length < kLongTextLength) {
    to[0] = static_cast<char>(length);
    return 1;
  }
  to[0] = static_cast<char>(kLongTextLength);
  const std::uint64_t longLength = length;
  std::memcpy(to + 1, &longLength, sizeof(longLength));
  return 1 + sizeof(longLength);
}

}  // namespace

Text storeText(char* to, std::string_view text) {
  assert((reinterpret_cast<std::uintptr_t>(to) & 1) == 0);
  const std::size_t header = writeHeader(to, text.size());
  std::memcpy(to + header, text.data(), text.size());
  return Text{reinterpret_cast<std::uintptr_t>(to)};
}

Text storeTextInPlace(char* bytes, std::size_t length) {
  const std::size_t header = storedSize(length) - length;
  // A stored form starts at an even address.
  if ((reinterpret_cast<std::uintptr_t>(bytes - header) & 1) != 0) {
    std::memmove(bytes + 1, bytes, length);
    ++bytes;
  }
  char* const to = bytes - header;
  writeHeader(to, length);
  return Text{reinterpret_cast<std::uintptr_t>(to)};
}
