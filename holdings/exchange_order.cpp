#include "holdings/exchange_order.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "holdings/group_order.h"
#include "holdings/key_packing.h"
#include "holdings/key_sort.h"
#include "holdings/machine_words.h"
#include "holdings/order_word.h"
#include "holdings/rank_select.h"

// How the table is put in the order an exchange sort leaves it. The exchange sort's place for
// each group of equal symbols is group_order.h's to tell; before that, the entries are put in
// symbol order with equal symbols in table order. Usually a symbol's first eight bytes and
// length, with the entry's index below them, pack into one 64-bit number (key_packing.h: each
// byte position takes only as many bits as the values the table's symbols show there need). The
// way to symbol order is chosen in exchangeSortColumns, the first that can be taken:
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
// The counting radix sort, most significant digit first, also counts for each entry the smaller
// symbols before it in the table (key_sort.h), which is all the moves need. It works in the
// symbols' own memory: each symbol's packed key says all of it, so each group is arranged as soon
// as it is sorted, the other columns follow the order through the one buffer, and the symbols
// are written back from the keys, once a run of equal ones. The other ways sort the packed keys
// least significant digit first, or compare the symbols, and symbols that share their first eight
// bytes are ordered by comparing them whole; a counter over table positions, filled in symbol
// order, then tells the moves (arrangeGroupsByPosition). Everything is allocated before the first
// column is changed.

namespace {

// The place after the group that starts at `start` in `order`, whose words hold a group's key
// above an index of `indexBits` bits.
std::size_t groupEndFrom(std::size_t n, const std::uint64_t order[], int indexBits,
                         std::size_t start) {
  const std::uint64_t key = keyOfWord(order[start], indexBits);
  std::size_t end = start;
  while (end < n && keyOfWord(order[end], indexBits) == key) ++end;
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
    group[k - 1] = countedWord(smallerBefore, group[k - 1]);
    smallerBefore = count;
  }
  group[groupSize - 1] = countedWord(smallerBefore, group[groupSize - 1]);
  arrangeGroup(cellsOf(group), groupSize, smallerInTable, cellsOf(circle), freeSlots);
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
    order[i] = keyedWord(group, entries[i].index, indexBits);
  }
}

// Long symbols that share their first eight bytes have equal keys: orders each such run of the
// sorted words in `order` (each a key above an index of `indexBits` bits) by the whole symbols,
// equal ones in table order, and then gives each word the number of its group of equal symbols
// in place of its key.
void splitTyingRuns(std::size_t n, const Text symbols[], int indexBits, std::uint64_t order[]) {
  const auto symbolOf = [&](std::uint64_t word) {
    return viewOf(symbols[indexOfWord(word, indexBits)]);
  };
  const auto symbolAt = [&](std::size_t i) { return symbolOf(order[i]); };
  for (std::size_t start = 0; start < n;) {
    const std::size_t end = groupEndFrom(n, order, indexBits, start);
    if (end - start > 1 && symbolAt(start).size() >= kTyingLength) {
      std::sort(order + start, order + end, [&](std::uint64_t a, std::uint64_t b) {
        const int c = symbolOf(a).compare(symbolOf(b));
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
    if (i > 0 && (keyOfWord(word, indexBits) != keyOfWord(previous, indexBits) ||
                  symbolAt(i) != symbolAt(i - 1))) {
      ++group;
    }
    previous = word;
    order[i] = keyedWord(group, indexOfWord(word, indexBits), indexBits);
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
  PositionSet smaller = emptyPositionSet(n);
  FreeSlots freeSlots;
  for (std::size_t groupStart = 0; groupStart < n;) {
    const std::size_t groupEnd = groupEndFrom(n, order, indexBits, groupStart);
    if (groupEnd - groupStart > 1) {
      for (std::size_t k = groupStart; k < groupEnd; ++k)
        order[k] = indexOfWord(order[k], indexBits);
      // No column has changed yet, so the free slots may grow here.
      reserveFreeSlots(freeSlots, groupEnd - groupStart);
      // The groups before this one are the entries with smaller symbols.
      arrangeGroupBySet(&order[groupStart], groupEnd - groupStart, smaller, groupStart, spare,
                        freeSlots);
    }
    for (std::size_t k = groupStart; k < groupEnd; ++k) {
      insertPosition(smaller, static_cast<std::size_t>(indexOfWord(order[k], indexBits)));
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

// Moves the entry of `column` whose index order[i] holds (a keyed word, or an index alone) to index
// i, through `scratch`, which has room for n words. Gathering through a copy reads the old places
// in any order but writes the new ones in sequence, which keeps many reads in flight at once;
// walking the permutation's cycles in place would wait on every read in turn.
template <typename Value>
void gather(std::size_t n, WordCells order, int indexBits, Value column[],
            std::uint64_t scratch[]) {
  for (std::size_t i = 0; i < n; ++i) {
    scratch[i] = bitsOf(column[indexOfWord(wordAt(order, i), indexBits)]);
  }
  for (std::size_t i = 0; i < n; ++i) setBits(column[i], scratch[i]);
}

}  // namespace

void exchangeSortColumns(std::size_t n, Text symbols[], Text companyNames[],
                         std::int32_t shareCounts[], double sharePrices[]) {
  assert(n <= UINT32_MAX);
  if (n < 2) return;
  // The way is the first of the table at the head of this file that can be taken.
  // Some 20 KiB (sizeof(KeyPacking) is 20,960 bytes on x86-64), kept off the stack.
  const std::unique_ptr<KeyPacking> packed = std::make_unique<KeyPacking>();
  KeyPacking& packing = *packed;
  analyzeKeys(n, symbols, packing);
  const int indexBits = packing.indexBits;
  if (packing.fits && !packing.pooledSymbols && countsFitBesideKeys(indexBits, packing.keyBits)) {
    const Words spare(new std::uint64_t[n]);
    SortedGroups groups{.indexBits = indexBits, .freeSlots = {}};
    reserveFreeSlots(groups.freeSlots, n);
    // The sort's words are the symbols' own cells until the symbols are written back.
    const WordCells words = cellsOf(symbols);
    packKeys(n, symbols, packing, words);
    sortKeysCountingSmaller(words, cellsOf(spare.get()), n, indexBits, packing.keyBits, groups);
    gather(n, words, indexBits, companyNames, spare.get());
    gather(n, words, indexBits, sharePrices, spare.get());
    gather(n, words, indexBits, shareCounts, spare.get());
    // Equal symbols stand together, so each is made once.
    std::uint64_t previousKey = keyOfWord(wordAt(words, 0), indexBits);
    Text symbol = symbolOfPackedKey(packing, previousKey);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t key = keyOfWord(wordAt(words, i), indexBits);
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
    packKeys(n, symbols, packing, cellsOf(order.get()));
    radixSortBits(order, spare, n, indexBits, indexBits + packing.keyBits);
    if (packing.tyingSymbols) splitTyingRuns(n, symbols, indexBits, order.get());
  } else {
    orderByComparing(n, symbols, indexBits, order.get());
  }
  arrangeGroupsByPosition(n, order.get(), indexBits, spare.get());
  gather(n, cellsOf(order.get()), indexBits, symbols, spare.get());
  gather(n, cellsOf(order.get()), indexBits, companyNames, spare.get());
  gather(n, cellsOf(order.get()), indexBits, sharePrices, spare.get());
  gather(n, cellsOf(order.get()), indexBits, shareCounts, spare.get());
}
