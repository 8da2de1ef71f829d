#include "holdings/exchange_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "holdings/group_order.h"
#include "holdings/key_sort.h"
#include "holdings/machine_words.h"
#include "holdings/rank_select.h"

// How the exchange sort places each group of equal symbols is group_order.h's to tell. Before
// that, the entries are put in symbol order with equal symbols in table order. Usually a
// symbol's first seven bytes and length, with the entry's index below them, pack into one 64-bit
// number (each byte position takes only as many bits as the values the table's symbols show there
// need). When no symbol is long enough for two different ones to share a key, a radix sort of
// those numbers also counts, for each entry, the smaller symbols before it in the table
// (key_sort.h), which is all the moves need; it works in the symbols' own memory and arranges each
// group as soon as it is sorted. Otherwise the numbers, or when they do not fit, keys and indices
// apart, are sorted plainly, and a counter over table positions, filled in symbol order, tells
// the moves.

namespace {

// The place after the run of equal keys that starts at `start`, as `startsGroup` marks them.
std::size_t groupEndFrom(const std::vector<bool>& startsGroup, std::size_t start) {
  std::size_t end = start + 1;
  while (end < startsGroup.size() && !startsGroup[end]) ++end;
  return end;
}

// arrangeGroup, for a group of plain indices whose counts `smaller` tells, which holds, by
// position, the entries whose symbols are smaller; `entryCount` is the size of the table.
void arrangeGroupBySet(std::uint64_t* group, std::size_t groupSize, const PositionSet& smaller,
                       std::size_t entryCount, std::uint64_t* circle, FreeSlots& freeSlots) {
  // Entries are table indices, which fit a std::size_t.
  const auto entry = [group](std::size_t k) { return static_cast<std::size_t>(group[k]); };
  std::uint64_t smallerBefore = countBelow(smaller, entry(0));
  for (std::size_t k = 1; k < groupSize; ++k) {
    // Counted straight from the bits when the entries are close, as in a large group.
    const std::uint64_t count = entry(k) - entry(k - 1) <= 4 * kBlockBits
                                    ? smallerBefore + countBetween(smaller, entry(k - 1), entry(k))
                                    : countBelow(smaller, entry(k));
    group[k - 1] |= smallerBefore << kGroupCountShift;
    smallerBefore = count;
  }
  group[groupSize - 1] |= smallerBefore << kGroupCountShift;
  arrangeGroup(group, groupSize, countBelow(smaller, entryCount), circle, freeSlots);
}

unsigned keyByte(std::uint64_t key, std::size_t lane) {
  return static_cast<unsigned>(key >> (8 * lane)) & 0xFF;
}

// Sorts `values` by their bits from `low` up to `high`, keeping the order of values that tie
// there: a least significant digit radix sort, in as few passes of at most eleven bits as cover
// them, through `buffer`, which is made as large as `values`.
void radixSortBits(std::vector<std::uint64_t>& values, std::vector<std::uint64_t>& buffer, int low,
                   int high) {
  const int width = high - low;
  if (width <= 0) return;
  const int passes = (width + 10) / 11;
  const int digitBits = (width + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digitBits;
  const std::uint64_t mask = buckets - 1;
  std::vector<std::size_t> counts(buckets * static_cast<std::size_t>(passes));
  for (const std::uint64_t value : values) {
    for (int pass = 0; pass < passes; ++pass) {
      ++counts[static_cast<std::size_t>(pass) * buckets +
               static_cast<std::size_t>((value >> (low + pass * digitBits)) & mask)];
    }
  }
  buffer.resize(values.size());
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* offsets = counts.data() + static_cast<std::size_t>(pass) * buckets;
    const int shift = low + pass * digitBits;
    if (offsets[(values[0] >> shift) & mask] == values.size()) continue;
    std::size_t total = 0;
    for (std::size_t b = 0; b < buckets; ++b) total += std::exchange(offsets[b], total);
    for (const std::uint64_t value : values) buffer[offsets[(value >> shift) & mask]++] = value;
    values.swap(buffer);
  }
}

// How the table's ordering keys pack into fewer bits: each byte position at which the keys
// differ becomes a field, as wide as the number of values seen there needs, holding the byte's
// rank among them; a position where every key has the same byte takes no room. Fields of more
// significant bytes lie higher, so packed keys order as the keys do, and a packed key gives its
// ordering key back.
struct KeyPacking {
  int indexBits = 0;
  int keyBits = 0;
  // Whether a packed key and an entry's index fit in 64 bits together.
  bool fits = false;
  // Whether any symbol is eight bytes or longer, so that keys can tie.
  bool longSymbols = false;
  // The byte positions that have fields, least significant first.
  std::array<std::size_t, 8> lanes{};
  std::size_t laneCount = 0;
  std::array<int, 8> shift{};
  std::array<std::uint64_t, 8> rankMask{};
  // The bytes of the positions without fields.
  std::uint64_t constant = 0;
  // For each position, what each byte value adds to a packed key, and the byte of each rank.
  std::array<std::array<std::uint64_t, 256>, 8> contribution{};
  std::array<std::array<std::uint8_t, 256>, 8> byteOfRank{};
};

// Works out how the keys of `symbols` pack, reading them without changing anything.
void analyzeKeys(std::size_t n, const Text symbols[], KeyPacking& packing) {
  // A byte per value and position rather than a bit: setting it is a plain store, which
  // consecutive entries do not wait on.
  std::array<std::array<std::uint8_t, 256>, 8> present{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = orderingKeyOf(symbols[i]);
    for (std::size_t lane = 0; lane < 8; ++lane) present[lane][keyByte(key, lane)] = 1;
  }
  packing.longSymbols = present[0][kLongSymbol] != 0;
  packing.indexBits = static_cast<int>(std::bit_width(n - 1));
  int bits = 0;
  for (std::size_t lane = 0; lane < 8; ++lane) {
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
      packing.constant |= std::uint64_t{only} << (8 * lane);
      continue;
    }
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

// The packed key of `symbol`.
std::uint64_t packedKeyOf(const KeyPacking& packing, const Text& symbol) {
  const std::uint64_t ordering = orderingKeyOf(symbol);
  std::uint64_t key = 0;
  for (std::size_t l = 0; l < packing.laneCount; ++l) {
    const std::size_t lane = packing.lanes[l];
    key += packing.contribution[lane][keyByte(ordering, lane)];
  }
  return key;
}

// The symbol, of at most seven bytes, whose packed key is `key`.
Text symbolOfPackedKey(const KeyPacking& packing, std::uint64_t key) {
  std::uint64_t ordering = packing.constant;
  for (std::size_t l = 0; l < packing.laneCount; ++l) {
    const std::size_t lane = packing.lanes[l];
    // A rank is below 256.
    const auto rank = static_cast<std::size_t>(key >> packing.shift[lane] & packing.rankMask[lane]);
    ordering |= std::uint64_t{packing.byteOfRank[lane][rank]} << (8 * lane);
  }
  return textOfOrderingKey(ordering);
}

// Writes each entry's packed key, shifted left by packing.indexBits, with the entry's index below,
// to words[i]; `words` may be the symbols' own memory, each symbol being read before its word is
// written.
void packKeys(std::size_t n, const Text symbols[], const KeyPacking& packing,
              std::uint64_t words[]) {
  for (std::size_t i = 0; i < n; ++i) {
    words[i] = packedKeyOf(packing, symbols[i]) << packing.indexBits | i;
  }
}

// Sorts the packed numbers in `order` (each an entry's key above its index, which ascend) by key,
// keeping ties in table order, through `spare`; leaves the indices alone in `order` and marks in
// `startsGroup` the first place of each run of equal keys.
void sortPackedKeys(std::vector<std::uint64_t>& order, std::vector<std::uint64_t>& spare,
                    int indexBits, int keyBits, std::vector<bool>& startsGroup) {
  radixSortBits(order, spare, indexBits, indexBits + keyBits);
  const std::size_t n = order.size();
  startsGroup.assign(n, false);
  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  std::uint64_t previousKey = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = order[i] >> indexBits;
    startsGroup[i] = i == 0 || key != previousKey;
    previousKey = key;
    order[i] &= indexMask;
  }
}

// Sorts `keys`, and `order` along with them, by key; equal keys keep their order. A least
// significant digit radix sort, one byte a pass, skipping the bytes that all keys share.
void radixSort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order) {
  const std::size_t n = keys.size();
  std::vector<std::array<std::size_t, 256>> counts(8);
  for (const std::uint64_t key : keys) {
    for (std::size_t lane = 0; lane < 8; ++lane) ++counts[lane][keyByte(key, lane)];
  }
  std::vector<std::uint64_t> keyBuffer(n);
  std::vector<std::uint32_t> orderBuffer(n);
  for (std::size_t lane = 0; lane < 8; ++lane) {
    std::array<std::size_t, 256>& offsets = counts[lane];
    if (offsets[keyByte(keys[0], lane)] == n) continue;
    std::size_t total = 0;
    for (std::size_t& count : offsets) total += std::exchange(count, total);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t to = offsets[keyByte(keys[i], lane)]++;
      keyBuffer[to] = keys[i];
      orderBuffer[to] = order[i];
    }
    keys.swap(keyBuffer);
    order.swap(orderBuffer);
  }
}

// The same result as packKeys followed by sortPackedKeys, for keys of any shape.
void orderByKeys(std::size_t n, const Text symbols[], std::vector<std::uint64_t>& order,
                 std::vector<bool>& startsGroup) {
  std::vector<std::uint64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = orderingKeyOf(symbols[i]);
  // Indices of four bytes while the keys are sorted keep the peak of memory down.
  std::vector<std::uint32_t> indices(n);
  std::iota(indices.begin(), indices.end(), std::uint32_t{0});
  radixSort(keys, indices);
  startsGroup.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) startsGroup[i] = i == 0 || keys[i] != keys[i - 1];
  std::vector<std::uint64_t>().swap(keys);
  order.assign(indices.begin(), indices.end());
}

// Long symbols that share their first seven bytes have equal keys: orders each such run by the
// whole symbols, equal ones in table order, and marks where their groups start.
void splitLongSymbolRuns(std::size_t n, const Text symbols[], std::vector<std::uint64_t>& order,
                         std::vector<bool>& startsGroup) {
  for (std::size_t start = 0; start < n;) {
    const std::size_t end = groupEndFrom(startsGroup, start);
    if (end - start > 1 && viewOf(symbols[order[start]]).size() >= kLongSymbol) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                order.begin() + static_cast<std::ptrdiff_t>(end),
                [symbols](std::uint64_t a, std::uint64_t b) {
                  const int c = viewOf(symbols[a]).compare(viewOf(symbols[b]));
                  return c < 0 || (c == 0 && a < b);
                });
      for (std::size_t i = start + 1; i < end; ++i) {
        startsGroup[i] = viewOf(symbols[order[i]]) != viewOf(symbols[order[i - 1]]);
      }
    }
    start = end;
  }
}

// Arranges each group of equal symbols in `order` (entries in symbol order, equal symbols in
// table order, with `startsGroup` marking where each group starts) as the exchange sort leaves
// it, through `spare`, which has room for the whole order. Groups are visited in ascending symbol
// order, so when a group is arranged, `smaller` holds exactly the positions of the entries with
// smaller symbols.
void arrangeGroupsByPosition(std::vector<std::uint64_t>& order,
                             const std::vector<bool>& startsGroup,
                             std::vector<std::uint64_t>& spare) {
  const std::size_t n = order.size();
  PositionSet smaller = emptyPositionSet(n);
  FreeSlots freeSlots;
  for (std::size_t groupStart = 0; groupStart < n;) {
    const std::size_t groupEnd = groupEndFrom(startsGroup, groupStart);
    if (groupEnd - groupStart > 1) {
      arrangeGroupBySet(&order[groupStart], groupEnd - groupStart, smaller, n, spare.data(),
                        freeSlots);
    }
    for (std::size_t k = groupStart; k < groupEnd; ++k) {
      insertPosition(smaller, static_cast<std::size_t>(order[k]));
    }
    groupStart = groupEnd;
  }
}

// A column's value as the bits of a scratch word, and back.
std::uint64_t bitsOf(Text text) { return handleBits(text); }
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint64_t bitsOf(std::int32_t value) { return static_cast<std::uint32_t>(value); }
void setBits(Text& text, std::uint64_t bits) { text = handleOf(bits); }
void setBits(double& value, std::uint64_t bits) { value = std::bit_cast<double>(bits); }
void setBits(std::int32_t& value, std::uint64_t bits) {
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// Moves entry order[i] & indexMask of `column` to index i, through `scratch`, which has room for
// n words. Gathering through a copy reads the old places in any order but writes the new ones in
// sequence, which keeps many reads in flight at once; walking the permutation's cycles in place
// would wait on every read in turn. A column larger than the caches is read from memory at every
// place, so each read is asked for kGatherAhead places before it is needed, further ahead than
// the processor looks by itself.
template <typename Value>
void gather(std::size_t n, const std::uint64_t order[], std::uint64_t indexMask, Value column[],
            std::uint64_t scratch[]) {
  constexpr std::size_t kGatherAhead = 128;
  const std::size_t ahead = n > kGatherAhead ? n - kGatherAhead : 0;
  for (std::size_t i = 0; i < ahead; ++i) {
    prefetch(&column[order[i + kGatherAhead] & indexMask]);
    scratch[i] = bitsOf(column[order[i] & indexMask]);
  }
  for (std::size_t i = ahead; i < n; ++i) scratch[i] = bitsOf(column[order[i] & indexMask]);
  for (std::size_t i = 0; i < n; ++i) setBits(column[i], scratch[i]);
}

}  // namespace

void exchangeSortColumns(std::size_t n, Text symbols[], Text companyNames[],
                         std::int32_t shareCounts[], double sharePrices[]) {
  if (n < 2) return;
  // The way to put the entries in symbol order is chosen here, the first that can be taken:
  //
  //   way                         taken when                          costs besides the table
  //   -------------------------   ---------------------------------   ---------------------------
  //   counting radix sort         the keys pack beside the indices    a buffer, and one sort that
  //   (sortKeysCountingSmaller)   into 64 bits, no symbol is 8 bytes  counts the smaller symbols
  //                               or longer, and the count fits too   before each entry on the way
  //   packed keys sorted plainly  the keys pack, but long symbols     the order and a buffer, a
  //   (sortPackedKeys)            may tie or the count does not fit   radix sort, then a counter
  //   keys and indices apart      the keys do not pack into 64 bits   twelve bytes an entry sorted
  //   (orderByKeys)                                                   twice, then the counter
  //
  // The counter is a set of the positions of the smaller symbols (arrangeGroupsByPosition). The
  // counting sort works in the symbols' own memory: each symbol's packed key says all of it, so
  // the symbols are written back from the keys once the other columns have followed the order.
  // Everything is allocated before the first column is changed.
  // Some 18 KiB, kept off the stack.
  const std::unique_ptr<KeyPacking> packed = std::make_unique<KeyPacking>();
  KeyPacking& packing = *packed;
  analyzeKeys(n, symbols, packing);
  const int indexBits = packing.indexBits;
  if (packing.fits && !packing.longSymbols && countsFitBesideKeys(indexBits, packing.keyBits)) {
    // Every word of the buffer is written before it is read.
    const std::unique_ptr<std::uint64_t[]> spare(new std::uint64_t[n]);
    SortedGroups groups{.indexBits = indexBits, .freeSlots = {}};
    reserveFreeSlots(groups.freeSlots, n);
    std::uint64_t* const words = handleWords(symbols);
    packKeys(n, symbols, packing, words);
    sortKeysCountingSmaller(words, spare.get(), n, indexBits, packing.keyBits, groups);
    const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
    gather(n, words, indexMask, companyNames, spare.get());
    gather(n, words, indexMask, sharePrices, spare.get());
    gather(n, words, indexMask, shareCounts, spare.get());
    // Equal symbols stand together, so each is made once.
    std::uint64_t previousKey = words[0] >> indexBits;
    Text symbol = symbolOfPackedKey(packing, previousKey);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t key = words[i] >> indexBits;
      if (key != previousKey) {
        symbol = symbolOfPackedKey(packing, key);
        previousKey = key;
      }
      symbols[i] = symbol;
    }
    return;
  }

  std::vector<std::uint64_t> order;
  std::vector<std::uint64_t> spare;
  std::vector<bool> startsGroup;
  if (packing.fits) {
    order.resize(n);
    spare.resize(n);
    packKeys(n, symbols, packing, order.data());
    sortPackedKeys(order, spare, indexBits, packing.keyBits, startsGroup);
  } else {
    orderByKeys(n, symbols, order, startsGroup);
    spare.resize(n);
  }
  if (packing.longSymbols) splitLongSymbolRuns(n, symbols, order, startsGroup);
  arrangeGroupsByPosition(order, startsGroup, spare);
  const std::uint64_t all = ~std::uint64_t{0};
  gather(n, order.data(), all, symbols, spare.data());
  gather(n, order.data(), all, companyNames, spare.data());
  gather(n, order.data(), all, sharePrices, spare.data());
  gather(n, order.data(), all, shareCounts, spare.data());
}
