#include "holdings/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

namespace {

std::size_t headerBytes(std::size_t length) {
  return length < kLongTextLength ? 1 : 1 + sizeof(std::uint64_t);
}

// Writes the length header of a pooled text of `length` bytes at `to`; returns its size.
std::size_t writeHeader(char* to, std::size_t length) {
  const std::size_t header = headerBytes(length);
  if (header == 1) {
    to[0] = static_cast<char>(length);
  } else {
    to[0] = static_cast<char>(kLongTextLength);
    const std::uint64_t longLength = length;
    std::memcpy(to + 1, &longLength, sizeof(longLength));
  }
  return header;
}

// Writes the length header and the bytes of `text` at `to`; returns the stored text.
Text store(char* to, std::string_view text) {
  const std::size_t header = writeHeader(to, text.size());
  std::memcpy(to + header, text.data(), text.size());
  return Text{reinterpret_cast<std::uintptr_t>(to)};
}

}  // namespace

Text keepTextElsewhere(TextPool& pool, std::string_view text) {
  // An even number of bytes, so that every pooled text starts at an even address.
  const std::size_t bytes = (headerBytes(text.size()) + text.size() + 1) & ~std::size_t{1};
  if (text.size() >= kOwnBlockTextLength) {
    // Room in the list first, so that a refusal cannot lose a block that was made.
    pool.longTexts.reserve(pool.longTexts.size() + 1);
    pool.longTexts.push_back(std::unique_ptr<char[]>(new char[bytes + kPooledTextReadable]));
    return store(pool.longTexts.back().get(), text);
  }
  if (pool.blocks.empty() || pool.blockSize - pool.used < bytes) {
    std::size_t size = pool.blocks.empty() ? kFirstTextBlockBytes : pool.blockSize;
    if (!pool.blocks.empty() && size < kLastTextBlockBytes) size *= 2;
    // Doubling alone can fall short of a text just below kOwnBlockTextLength.
    size = std::max(size, bytes);
    pool.blocks.reserve(pool.blocks.size() + 1);
    pool.blocks.push_back(std::unique_ptr<char[]>(new char[size + kPooledTextReadable]));
    pool.blockSize = size;
    pool.used = 0;
  }
  const Text kept = store(pool.blocks.back().get() + pool.used, text);
  pool.used += bytes;
  return kept;
}

std::uint64_t pooledHeadOf(std::string_view bytes) {
  char form[1 + sizeof(std::uint64_t) + 8] = {};
  const std::size_t header = writeHeader(form, bytes.size());
  std::memcpy(form + header, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
  std::uint64_t head = 0;
  std::memcpy(&head, form, sizeof(head));
  return head;
}

void prepareRecentTexts(RecentTexts& recent, std::int32_t count) {
  constexpr std::size_t kMost = std::size_t{1} << 16;
  const std::size_t wanted = count >= 4 ? static_cast<std::size_t>(count) / 4 : 0;
  std::vector<RecentText>(wanted == 0 ? 0 : std::bit_floor(std::min(wanted, kMost)))
      .swap(recent.slots);
}
