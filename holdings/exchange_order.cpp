#include "holdings/exchange_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "holdings/group_order.h"
#include "holdings/key_sort.h"
#include "holdings/rank_select.h"

// How the exchange sort places each group of equal symbols is group_order.h's to tell. Before
// that, the entries are put in symbol order with equal symbols in table order. Usually a
// symbol's first eight bytes and length, with the entry's index below them, pack into one 64-bit
// number (each byte position takes only as many bits as the values the table's symbols show there
// need). When every symbol is held in place, a radix sort of those numbers also counts, for each
// entry, the smaller symbols before it in the table (key_sort.h), which is all the moves need; it
// works in the symbols' own memory and arranges each group as soon as it is sorted. Otherwise
// the numbers are sorted plainly, or when they do not fit, the symbols are compared, and a counter
// over table positions, filled in symbol order, tells the moves.

namespace {

// The place after the group that starts at `start` in `order`, whose words hold a group's key
// above an index of `indexBits` bits.
std::size_t groupEndFrom(std::size_t n, const std::uint64_t order[], int indexBits,
                         std::size_t start) {
  const std::uint64_t key = order[start] >> indexBits;
  std::size_t end = start;
  while (end < n && order[end] >> indexBits == key) ++end;
  return end;
}

// arrangeGroup, for a group of plain indices whose counts `smaller` tells, which holds, by
// position, the `smallerInTable` entries whose symbols are smaller.
void arrangeGroupBySet(std::uint64_t* group, std::size_t groupSize, const PositionSet& smaller,
                       std::size_t smallerInTable, std::uint64_t* circle, FreeSlots& freeSlots) {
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
  arrangeGroup(group, groupSize, smallerInTable, circle, freeSlots);
}

// An ordering key's byte in each lane: lane 0 is the length, lanes 1 to 8 the bytes from the
// eighth to the first, so that higher lanes are more significant.
constexpr std::size_t kLanes = 9;

unsigned keyByte(const OrderingKey& key, std::size_t lane) {
  assert(lane < kLanes);
  if (lane == 0) return static_cast<unsigned>(key.length);
  return static_cast<unsigned>(key.bytes >> (8 * (lane - 1))) & 0xFF;
}

// A column of words that a sort fills: each word is written before it is read.
using Words = std::unique_ptr<std::uint64_t[]>;

// Sorts the `n` words of `values` by their bits from `low` up to `high`, keeping the order of
// values that tie there: a least significant digit radix sort, in as few passes of at most eleven
// bits as cover them, through `buffer`, which has room for as many; the two may trade places.
void radixSortBits(Words& values, Words& buffer, std::size_t n, int low, int high) {
  assert(n >= 1 && 0 <= low && high <= 64);
  const int width = high - low;
  if (width <= 0) return;
  const int passes = (width + 10) / 11;
  const int digitBits = (width + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digitBits;
  const std::uint64_t mask = buckets - 1;
  std::vector<std::size_t> counts(buckets * static_cast<std::size_t>(passes));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t value = values[i];
    for (int pass = 0; pass < passes; ++pass) {
      ++counts[static_cast<std::size_t>(pass) * buckets +
               static_cast<std::size_t>((value >> (low + pass * digitBits)) & mask)];
    }
  }
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* offsets = counts.data() + static_cast<std::size_t>(pass) * buckets;
    const int shift = low + pass * digitBits;
    if (offsets[(values[0] >> shift) & mask] == n) continue;
    std::size_t total = 0;
    for (std::size_t b = 0; b < buckets; ++b) total += std::exchange(offsets[b], total);
    for (std::size_t i = 0; i < n; ++i) buffer[offsets[(values[i] >> shift) & mask]++] = values[i];
    values.swap(buffer);
  }
}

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

// Works out how the keys of `symbols` pack, reading them without changing anything.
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
  const OrderingKey ordering = orderingKeyOf(symbol);
  std::uint64_t key = 0;
  for (std::size_t l = 0; l < packing.laneCount; ++l) {
    const std::size_t lane = packing.lanes[l];
    key += packing.contribution[lane][keyByte(ordering, lane)];
  }
  return key;
}

// The symbol, of at most seven bytes, whose packed key is `key`.
Text symbolOfPackedKey(const KeyPacking& packing, std::uint64_t key) {
  std::array<std::uint8_t, kLanes> bytes = packing.constant;
  for (std::size_t l = 0; l < packing.laneCount; ++l) {
    const std::size_t lane = packing.lanes[l];
    // A rank is below 256.
    const auto rank = static_cast<std::size_t>(key >> packing.shift[lane] & packing.rankMask[lane]);
    bytes[lane] = packing.byteOfRank[lane][rank];
  }
  OrderingKey ordering{.bytes = 0, .length = bytes[0]};
  for (std::size_t lane = kLanes - 1; lane > 0; --lane) {
    ordering.bytes = ordering.bytes << 8 | bytes[lane];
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

// The same result as packKeys, radixSortBits and splitTyingRuns, for keys too varied to pack
// beside the indices: the entries sorted by their first eight bytes, and where those tie, by the
// whole symbols, equal ones in table order, each word the number of its group of equal symbols
// above its index, of `indexBits` bits.
void orderByComparing(std::size_t n, const Text symbols[], int indexBits, std::uint64_t order[]) {
  struct Entry {
    std::uint64_t bytes;
    std::uint64_t index;
  };
  std::vector<Entry> entries(n);
  for (std::size_t i = 0; i < n; ++i) entries[i] = {orderingKeyOf(symbols[i]).bytes, i};
  std::sort(entries.begin(), entries.end(), [symbols](const Entry& a, const Entry& b) {
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    const int c = viewOf(symbols[a.index]).compare(viewOf(symbols[b.index]));
    return c < 0 || (c == 0 && a.index < b.index);
  });
  std::uint64_t group = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (entries[i].bytes != entries[i - 1].bytes ||
                  viewOf(symbols[entries[i].index]) != viewOf(symbols[entries[i - 1].index]))) {
      ++group;
    }
    order[i] = group << indexBits | entries[i].index;
  }
}

// Long symbols that share their first eight bytes have equal keys: orders each such run of the
// sorted words in `order` (each a key above an index of `indexBits` bits) by the whole symbols,
// equal ones in table order, and then gives each word the number of its group of equal symbols
// in place of its key.
void splitTyingRuns(std::size_t n, const Text symbols[], int indexBits, std::uint64_t order[]) {
  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  const auto symbolAt = [&](std::size_t i) { return viewOf(symbols[order[i] & indexMask]); };
  for (std::size_t start = 0; start < n;) {
    const std::size_t end = groupEndFrom(n, order, indexBits, start);
    if (end - start > 1 && symbolAt(start).size() >= kTyingLength) {
      std::sort(order + start, order + end, [&](std::uint64_t a, std::uint64_t b) {
        const int c = viewOf(symbols[a & indexMask]).compare(viewOf(symbols[b & indexMask]));
        return c < 0 || (c == 0 && a < b);
      });
    }
    start = end;
  }
  // A group of tying keys (the same key) ends where the symbol changes.
  std::uint64_t group = 0;
  std::uint64_t previous = order[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t word = order[i];
    if (i > 0 && (word >> indexBits != previous >> indexBits || symbolAt(i) != symbolAt(i - 1))) {
      ++group;
    }
    previous = word;
    order[i] = group << indexBits | (word & indexMask);
  }
}

// Arranges each group of equal symbols in `order` (entries in symbol order, equal symbols in
// table order, each word a key that its group alone has above an index of `indexBits` bits) as
// the exchange sort leaves it, through `spare`, which has room for the whole order. Groups are
// visited in ascending symbol order, so when a group is arranged, `smaller` holds exactly the
// positions of the entries with smaller symbols. The words of each group of more than one are
// left as indices alone.
void arrangeGroupsByPosition(std::size_t n, std::uint64_t order[], int indexBits,
                             std::uint64_t spare[]) {
  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  PositionSet smaller = emptyPositionSet(n);
  FreeSlots freeSlots;
  for (std::size_t groupStart = 0; groupStart < n;) {
    const std::size_t groupEnd = groupEndFrom(n, order, indexBits, groupStart);
    if (groupEnd - groupStart > 1) {
      for (std::size_t k = groupStart; k < groupEnd; ++k) order[k] &= indexMask;
      // No column has changed yet, so the free slots may grow here.
      reserveFreeSlots(freeSlots, groupEnd - groupStart);
      // The groups before this one are the entries with smaller symbols.
      arrangeGroupBySet(&order[groupStart], groupEnd - groupStart, smaller, groupStart, spare,
                        freeSlots);
    }
    for (std::size_t k = groupStart; k < groupEnd; ++k) {
      insertPosition(smaller, static_cast<std::size_t>(order[k] & indexMask));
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
// would wait on every read in turn.
template <typename Value>
void gather(std::size_t n, const std::uint64_t order[], std::uint64_t indexMask, Value column[],
            std::uint64_t scratch[]) {
  for (std::size_t i = 0; i < n; ++i) scratch[i] = bitsOf(column[order[i] & indexMask]);
  for (std::size_t i = 0; i < n; ++i) setBits(column[i], scratch[i]);
}

}  // namespace

void exchangeSortColumns(std::size_t n, Text symbols[], Text companyNames[],
                         std::int32_t shareCounts[], double sharePrices[]) {
  assert(n <= UINT32_MAX);
  if (n < 2) return;
  // The way to put the entries in symbol order is chosen here, the first that can be taken:
  //
  //   way                         taken when                          costs besides the table
  //   -------------------------   ---------------------------------   ---------------------------
  //   counting radix sort         the keys pack beside the indices    a buffer, and one sort that
  //   (sortKeysCountingSmaller)   into 64 bits, no symbol is 8 bytes  counts the smaller symbols
  //                               or longer, and the count fits too   before each entry on the way
  //   packed keys sorted plainly  the keys pack, but some symbol is   the order and a buffer, a
  //   (radixSortBits)             pooled or the count does not fit    radix sort, then a counter
  //   symbols compared            the keys do not pack into 64 bits   sixteen bytes an entry and
  //   (orderByComparing)                                              std::sort, then the counter
  //
  // The counter is a set of the positions of the smaller symbols (arrangeGroupsByPosition). The
  // counting sort works in the symbols' own memory: each symbol's packed key says all of it, so
  // the symbols are written back from the keys once the other columns have followed the order.
  // Everything is allocated before the first column is changed.
  // Some 20 KiB (sizeof(KeyPacking) is 20,960 bytes on x86-64), kept off the stack.
  const std::unique_ptr<KeyPacking> packed = std::make_unique<KeyPacking>();
  KeyPacking& packing = *packed;
  analyzeKeys(n, symbols, packing);
  const int indexBits = packing.indexBits;
  if (packing.fits && !packing.pooledSymbols && countsFitBesideKeys(indexBits, packing.keyBits)) {
    const Words spare(new std::uint64_t[n]);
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

  Words order(new std::uint64_t[n]);
  Words spare(new std::uint64_t[n]);
  if (packing.fits) {
    packKeys(n, symbols, packing, order.get());
    radixSortBits(order, spare, n, indexBits, indexBits + packing.keyBits);
    if (packing.tyingSymbols) splitTyingRuns(n, symbols, indexBits, order.get());
  } else {
    orderByComparing(n, symbols, indexBits, order.get());
  }
  arrangeGroupsByPosition(n, order.get(), indexBits, spare.get());
  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  gather(n, order.get(), indexMask, symbols, spare.get());
  gather(n, order.get(), indexMask, companyNames, spare.get());
  gather(n, order.get(), indexMask, sharePrices, spare.get());
  gather(n, order.get(), indexMask, shareCounts, spare.get());
}
