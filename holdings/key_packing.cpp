/*
 * Shortens the ordering keys of a table's symbols by keeping, for each byte lane, no more bits
 * than the values found there need. A first pass over the symbols fills a KeyPacking with lookup
 * tables. Packing then adds up one table entry per varying lane, and unpacking turns each field's
 * rank back into its byte. The tables hold only for the symbols analyzed, and packing beside an
 * index needs `fits` to be true.
 */
#include "holdings/key_packing.h"

#include <bit>
#include <cassert>

#include "holdings/order_word.h"

namespace {

// The byte of `key` in `lane`.
unsigned keyByte(const OrderingKey& key, std::size_t lane) {
  assert(lane < kLanes);
  if (lane == 0) return static_cast<unsigned>(key.length);
  return static_cast<unsigned>(key.bytes >> (8 * (lane - 1))) & 0xFF;
}

// The packed key of `symbol`.
std::uint64_t packedKeyOf(const KeyPacking& packing, const Text& symbol) {
  const OrderingKey ordering = orderingKeyOf(symbol);
  std::uint64_t key = 0;
  for (std::size_t l = 0; l < packing.laneCount; ++l) {
    const std::size_t lane = packing.lanes[l];
    // Fields do not overlap, so the sum never carries from one lane into the next.
    key += packing.contribution[lane][keyByte(ordering, lane)];
  }
  return key;
}

}  // namespace

// `packing` must come in newly made, since `laneCount` and `pooledSymbols` build on the values
// they already have.
void analyzeKeys(std::size_t n, const Text symbols[], KeyPacking& packing) {
  // A byte per value and lane rather than a bit: setting it is a plain store, which consecutive
  // entries do not wait on.
  std::array<std::array<std::uint8_t, 256>, kLanes> present{};
  for (std::size_t i = 0; i < n; ++i) {
    const OrderingKey key = orderingKeyOf(symbols[i]);
    for (std::size_t lane = 0; lane < kLanes; ++lane) present[lane][keyByte(key, lane)] = 1;
  }
  for (std::size_t length = kInlineTextLength + 1; length <= kTyingLength; ++length) {
    packing.pooledSymbols = packing.pooledSymbols || present[0][length] != 0;
  }
  packing.tyingSymbols = present[0][kTyingLength] != 0;
  // Five entries have indexes 0 to 4 and take 3 bits; a single entry takes none.
  packing.indexBits = static_cast<int>(std::bit_width(n - 1));
  int bits = 0;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    unsigned rank = 0;
    unsigned only = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (present[lane][byte] == 0) continue;
      packing.byteOfRank[lane][rank] = static_cast<std::uint8_t>(byte);
      packing.contribution[lane][byte] = rank;
      only = byte;
      ++rank;
    }
    if (rank == 1) {
      packing.constant[lane] = static_cast<std::uint8_t>(only);
      continue;
    }
    // If bytes 65, 67 and 68 are seen, they get ranks 0, 1 and 2 and a 2-bit field; with 3 bits
    // already used, they contribute 0, 8 and 16.
    const int width = static_cast<int>(std::bit_width(rank - 1));
    packing.shift[lane] = bits;
    packing.rankMask[lane] = (std::uint64_t{1} << width) - 1;
    for (std::uint64_t& contribution : packing.contribution[lane]) contribution <<= bits;
    bits += width;
    packing.lanes[packing.laneCount++] = lane;
  }
  packing.keyBits = bits;
  packing.fits = bits + packing.indexBits <= 64;
}

Text symbolOfPackedKey(const KeyPacking& packing, std::uint64_t key) {
  // Lanes with a field are overwritten below; the others keep their one byte.
  std::array<std::uint8_t, kLanes> bytes = packing.constant;
  for (std::size_t l = 0; l < packing.laneCount; ++l) {
    const std::size_t lane = packing.lanes[l];
    // A rank is below 256.
    const auto rank = static_cast<std::size_t>(key >> packing.shift[lane] & packing.rankMask[lane]);
    bytes[lane] = packing.byteOfRank[lane][rank];
  }
  OrderingKey ordering{.bytes = 0, .length = bytes[0]};
  // Lane 8 goes in first and so ends in the top byte, undoing keyByte's shifts.
  for (std::size_t lane = kLanes - 1; lane > 0; --lane) {
    ordering.bytes = ordering.bytes << 8 | bytes[lane];
  }
  return textOfOrderingKey(ordering);
}

void packKeys(std::size_t n, const Text symbols[], const KeyPacking& packing, WordCells words) {
  for (std::size_t i = 0; i < n; ++i) {
    setWordAt(words, i, keyedWord(packedKeyOf(packing, symbols[i]), i, packing.indexBits));
  }
}
