#ifndef HOLDINGS_RANK_SELECT_H_
#define HOLDINGS_RANK_SELECT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "holdings/machine_words.h"

// Counting and finding set bits, for the ordering of equal symbols: Fenwick trees, the free
// slots of a circle being filled, and a set of table positions that counts its members below a
// position.

// Bit sets here count their members in blocks of this many bits. Its size changes only speed.
inline constexpr std::size_t kBlockBits = 512;
inline constexpr std::size_t kWordsPerBlock = kBlockBits / 64;

// Adds one to slot `slot` (1 to size - 1) of the Fenwick tree `tree`, which keeps a count per
// slot in tree[1..size - 1].
inline void incrementAt(std::vector<std::uint32_t>& tree, std::size_t slot) {
  assert(slot > 0 && slot < tree.size());
  for (; slot < tree.size(); slot += slot & (~slot + 1)) ++tree[slot];
}

// The sum of the counts of slots 1 to `slot` of the Fenwick tree `tree`; 0 for slot 0.
inline std::uint64_t sumTo(const std::vector<std::uint32_t>& tree, std::size_t slot) {
  assert(slot < tree.size());
  std::uint64_t sum = 0;
  for (; slot > 0; slot -= slot & (~slot + 1)) sum += tree[slot];
  return sum;
}

// Byte i of the result is the number of set bits in byte i of `word`, without relying on an
// instruction that not every processor has.
inline std::uint64_t bitsPerByte(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  return (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
}

// The number of set bits of `word`.
inline std::uint64_t bitCount(std::uint64_t word) { return (bitsPerByte(word) * kOnes) >> 56; }

// The place (0 to 63) of the set bit of `word` that has `rank` set bits below it; `word` must
// have more than `rank` set bits.
unsigned selectBit(std::uint64_t word, std::uint64_t rank);

// Words of bits over places, each set bit a member, the number of members of each word, and a
// Fenwick tree that counts the members of each block of kBlockBits places. It serves as the free
// slots of a circle being filled (freeAll, takeFree), whose words come in whole blocks and whose
// tree has a power of two of blocks, so that a search down it needs no bounds, and as a set of
// table positions (emptyPositionSet, insertPosition, countBelow, countBetween).
struct CountedBits {
  std::vector<std::uint64_t> words;
  std::vector<std::uint8_t> wordCounts;
  std::vector<std::uint32_t> blockTree;
};

// The free slots of a circle being filled: a set bit for each free slot.
using FreeSlots = CountedBits;

// Makes `slots` hold `count` slots, 0 to count - 1, all free.
void freeAll(FreeSlots& slots, std::size_t count);

// Takes the memory that freeAll needs for up to `count` slots, so that it then allocates nothing.
void reserveFreeSlots(FreeSlots& slots, std::size_t count);

// Takes the free slot that has `rank` free slots before it, which must exist, and returns its
// place.
std::size_t takeFree(FreeSlots& slots, std::uint64_t rank);

// A set of table positions that counts its members below a position: nine bits for every eight
// positions, and four bytes of tree for each block of 512 (some 76 KiB at 10^7 positions).
using PositionSet = CountedBits;

// An empty set of the positions 0 to `positions` - 1.
PositionSet emptyPositionSet(std::size_t positions);

// Adds `position`, which must not be a member yet, to `set`.
inline void insertPosition(PositionSet& set, std::size_t position) {
  assert(position / 64 < set.words.size() &&
         (set.words[position / 64] >> (position % 64) & 1) == 0);
  set.words[position / 64] |= std::uint64_t{1} << (position % 64);
  ++set.wordCounts[position / 64];
  incrementAt(set.blockTree, position / kBlockBits + 1);
}

// The number of members of `set` below `position`, which may be one past the last position.
inline std::uint64_t countBelow(const PositionSet& set, std::size_t position) {
  const std::size_t word = position / 64;
  assert(word < set.words.size());
  std::uint64_t count = sumTo(set.blockTree, position / kBlockBits);
  for (std::size_t w = word & ~(kWordsPerBlock - 1); w < word; ++w) count += set.wordCounts[w];
  const std::uint64_t lowBits = (std::uint64_t{1} << (position % 64)) - 1;
  return count + bitCount(set.words[word] & lowBits);
}

// The number of members of `set` in [from, to), counted straight from the bits: cheap when the
// two are close.
inline std::uint64_t countBetween(const PositionSet& set, std::size_t from, std::size_t to) {
  const std::size_t first = from / 64;
  const std::size_t last = to / 64;
  assert(from <= to && last < set.words.size());
  const std::uint64_t fromBits = ~((std::uint64_t{1} << (from % 64)) - 1);
  const std::uint64_t toBits = (std::uint64_t{1} << (to % 64)) - 1;
  if (first == last) return bitCount(set.words[first] & fromBits & toBits);
  std::uint64_t count = bitCount(set.words[first] & fromBits);
  for (std::size_t w = first + 1; w < last; ++w) count += bitCount(set.words[w]);
  return count + bitCount(set.words[last] & toBits);
}

#endif  // HOLDINGS_RANK_SELECT_H_
