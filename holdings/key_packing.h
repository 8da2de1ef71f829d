#ifndef HOLDINGS_KEY_PACKING_H_
#define HOLDINGS_KEY_PACKING_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "holdings/machine_words.h"
#include "holdings/text.h"

// An ordering key's byte in each lane: lane 0 is the length, lanes 1 to 8 the bytes from the
// eighth to the first, so that higher lanes are more significant.
constexpr std::size_t kLanes = 9;

// How the table's ordering keys pack into fewer bits: each lane in which the keys differ becomes
// a field, as wide as the number of values seen there needs, holding the byte's rank among them;
// a lane where every key has the same byte takes no room. Fields of more significant lanes lie
// higher, so packed keys order as the keys do, and a packed key gives its ordering key back.
struct KeyPacking {
  int indexBits = 0;
  int keyBits = 0;
  // Whether a packed key and an entry's index fit in 64 bits together.
  bool fits = false;
  // Whether any symbol is too long to be held in place, so that it cannot be made again from its
  // key, and whether any is long enough for keys to tie.
  bool pooledSymbols = false;
  bool tyingSymbols = false;
  // The lanes that have fields, least significant first.
  std::array<std::size_t, kLanes> lanes{};
  std::size_t laneCount = 0;
  std::array<int, kLanes> shift{};
  std::array<std::uint64_t, kLanes> rankMask{};
  // The bytes of the lanes without fields.
  std::array<std::uint8_t, kLanes> constant{};
  // For each lane, what each byte value adds to a packed key, and the byte of each rank.
  std::array<std::array<std::uint64_t, 256>, kLanes> contribution{};
  std::array<std::array<std::uint8_t, 256>, kLanes> byteOfRank{};
};

// Works out how the keys of the `n` symbols pack, and whether they fit beside an index of the
// bit width of n - 1, reading them without changing anything; `n` must be at least 1.
void analyzeKeys(std::size_t n, const Text symbols[], KeyPacking& packing);

// The symbol, of at most seven bytes, whose packed key is `key`, as `packing` packs it.
Text symbolOfPackedKey(const KeyPacking& packing, std::uint64_t key);

// Writes each entry's packed key, keyed (order_word.h) above the entry's index of
// packing.indexBits bits, to cell i of `words`, which may be the symbols' own cells, each symbol
// being read before its cell is written.
void packKeys(std::size_t n, const Text symbols[], const KeyPacking& packing, WordCells words);

#endif  // HOLDINGS_KEY_PACKING_H_
