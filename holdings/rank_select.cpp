#include "holdings/rank_select.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

namespace {

// For each byte value and rank, the place of the set bit with that many set bits below it.
struct SelectTable {
  std::array<std::array<std::uint8_t, 8>, 256> place{};
};

constexpr SelectTable selectTable() {
  SelectTable table;
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned rank = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((byte >> bit & 1) != 0) table.place[byte][rank++] = static_cast<std::uint8_t>(bit);
    }
  }
  return table;
}

constexpr SelectTable kSelect = selectTable();

}  // namespace

// Without branches, which would go either way unpredictably.
unsigned selectBit(std::uint64_t word, std::uint64_t rank) {
  assert(bitCount(word) > rank);
  // Byte i of `through` counts the set bits of bytes 0 to i; the bytes before the one that holds
  // the bit are those whose count does not pass `rank`.
  const std::uint64_t through = bitsPerByte(word) * kOnes;
  unsigned byte = 0;
  for (unsigned i = 0; i < 7; ++i) byte += ((through >> (8 * i)) & 0xFF) <= rank ? 1u : 0u;
  const std::uint64_t before = (through << 8 >> (8 * byte)) & 0xFF;
  const unsigned bits = static_cast<unsigned>(word >> (8 * byte)) & 0xFF;
  return 8 * byte + kSelect.place[bits][static_cast<std::size_t>(rank - before)];
}

namespace {

// Whole blocks of words, so that a block's words can all be read.
std::size_t wordsFor(std::size_t count) {
  return (count + kBlockBits - 1) / kBlockBits * kWordsPerBlock;
}

// A power of two of blocks, so that the search in takeFree needs no bounds.
std::size_t blocksFor(std::size_t words) { return std::bit_ceil(words / kWordsPerBlock); }

}  // namespace

void reserveFreeSlots(FreeSlots& slots, std::size_t count) {
  const std::size_t words = wordsFor(count);
  slots.words.reserve(words);
  slots.wordCounts.reserve(words);
  slots.blockTree.reserve(blocksFor(words) + 1);
}

PositionSet emptyPositionSet(std::size_t positions) {
  // A word for one past the last position too, which countBelow may be asked about.
  const std::size_t words = positions / 64 + 1;
  return PositionSet{.words = std::vector<std::uint64_t>(words, 0),
                     .wordCounts = std::vector<std::uint8_t>(words, 0),
                     .blockTree = std::vector<std::uint32_t>(positions / kBlockBits + 2, 0)};
}

void freeAll(FreeSlots& slots, std::size_t count) {
  const std::size_t words = wordsFor(count);
  // Within what reserveFreeSlots took, so that nothing is allocated.
  assert(words <= slots.words.capacity() && blocksFor(words) < slots.blockTree.capacity());
  slots.words.assign(words, 0);
  slots.wordCounts.assign(words, 0);
  for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
    const std::size_t free = std::min<std::size_t>(64, count - 64 * w);
    slots.words[w] = free == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << free) - 1;
    slots.wordCounts[w] = static_cast<std::uint8_t>(free);
  }
  const std::size_t blocks = blocksFor(words);
  slots.blockTree.assign(blocks + 1, 0);
  for (std::size_t block = 1; block <= blocks; ++block) {
    const std::size_t covered = block & (~block + 1);
    const std::size_t first = (block - covered) * kBlockBits;
    const std::size_t last = std::min(block * kBlockBits, count);
    slots.blockTree[block] = static_cast<std::uint32_t>(last > first ? last - first : 0);
  }
}

std::size_t takeFree(FreeSlots& slots, std::uint64_t rank) {
  // The nodes whose counts take in the slot found are those that the search reads and does not
  // step past, and the root, which it never reads: each is counted down as the search reads it,
  // with no second walk up the tree.
  std::uint32_t* const tree = slots.blockTree.data();
  std::size_t block = 0;
  assert(rank < tree[slots.blockTree.size() - 1]);
  for (std::size_t step = (slots.blockTree.size() - 1) / 2; step > 0; step /= 2) {
    const std::uint64_t below = tree[block + step];
    const bool right = below <= rank;
    tree[block + step] -= right ? 0 : 1;
    block += right ? step : 0;
    rank -= right ? below : 0;
  }
  const std::uint8_t* const free = slots.wordCounts.data() + block * kWordsPerBlock;
  std::size_t word = 0;
  std::uint64_t through = 0;
  for (std::size_t w = 0; w + 1 < kWordsPerBlock; ++w) {
    through += free[w];
    const bool past = through <= rank;
    word += past ? 1 : 0;
  }
  std::uint64_t before = 0;
  for (std::size_t w = 0; w < kWordsPerBlock; ++w) before += w < word ? free[w] : 0;
  word += block * kWordsPerBlock;
  const unsigned bit = selectBit(slots.words[word], rank - before);
  slots.words[word] &= ~(std::uint64_t{1} << bit);
  --slots.wordCounts[word];
  return word * 64 + bit;
}
