#include "holdings/key_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "holdings/order_word.h"

// How the counts are made. A most significant digit first radix sort splits the entries by the
// top digit of their keys, then each part by the next digit, and so on, keeping table order
// within each part. An entry's count is the sum, over the digits, of the entries before it in its
// part whose digit is smaller: every entry with a smaller key and an earlier place is counted
// once, at the digit where the two keys first differ. A digit that has been used is implied by
// the part an entry is in, so its bits can go, which makes room in the word for the count.

namespace {

// Parts this small are finished by comparing their entries pairwise.
constexpr std::size_t kSmallPart = 64;

// The widest top digit; the digits after it take at most 8 bits.
constexpr int kWidestTopDigit = 12;
constexpr int kDigitBits = 8;

// For each nibble value v, a 1 in every lane above v.
struct LanesAbove {
  std::array<std::array<std::uint32_t, 16>, 16> lanes{};
};

constexpr LanesAbove lanesAbove() {
  LanesAbove table;
  for (unsigned v = 0; v < 16; ++v) {
    for (unsigned w = 0; w < 16; ++w) table.lanes[v][w] = w > v ? 1 : 0;
  }
  return table;
}

constexpr LanesAbove kLanesAbove = lanesAbove();

// Counts digits of up to 4 × Layers bits as they are seen, and tells how many of those seen
// before were smaller than each one: a tree of nodes of 16 counters, a layer of nodes for each
// nibble of the digit, the most significant first. Counter w of a node counts the digits seen
// that lead to that node and whose next nibble is below w. Updating all 16 counters of a node is
// the same work whatever the nibble, which keeps the loop free of branches.
template <int Layers>
struct SmallerDigits {
  // Layer k holds 16^k nodes, after those of the layers above it.
  static constexpr std::size_t kNodes = Layers == 2 ? 1 + 16 : 1 + 16 + 256;
  std::array<std::array<std::uint32_t, 16>, kNodes> below{};
};

// Counts `digit` as seen by `counters` and returns how many of the digits seen before it were
// smaller.
template <int Layers>
std::uint32_t countSmallerAndAdd(SmallerDigits<Layers>& counters, unsigned digit) {
  std::uint32_t smaller = 0;
  std::size_t layerStart = 0;
  for (int k = 0; k < Layers; ++k) {
    const std::size_t node = layerStart + (digit >> (4 * (Layers - k)));
    const unsigned nibble = (digit >> (4 * (Layers - 1 - k))) & 15;
    smaller += counters.below[node][nibble];
    // The lanes in a local copy, which the compiler knows no counter overlaps, so that it adds
    // all sixteen at once: the counters are not the sort's own locals.
    const std::array<std::uint32_t, 16> lanes = kLanesAbove.lanes[nibble];
    for (unsigned w = 0; w < 16; ++w) counters.below[node][w] += lanes[w];
    layerStart = layerStart * 16 + 1;
  }
  return smaller;
}

// The counts of one pass by a digit of up to 4 × Layers bits, and its counters of smaller digits.
// A pass keeps its counts while the parts below it are sorted, so each depth of the recursion has
// its own; they have static storage rather than a place on the stack, which a deep sort would
// otherwise take some 80 KiB of. The program is single-threaded.
template <int Layers>
struct DigitPass {
  static constexpr std::size_t kDigits = std::size_t{1} << (4 * Layers);
  std::array<std::uint32_t, kDigits> counts;
  std::array<std::uint32_t, kDigits> next;
  SmallerDigits<Layers> smaller;
};

// The top pass, whose digit is up to 12 bits wide, and one pass for each depth: below a top digit
// of at least 8 bits, a key of at most 63 bits has at most 55 left, taken 8 at a time.
DigitPass<3> topPass;
std::array<DigitPass<2>, 9> lowerPasses;

// What the parts of one sort share: where the sorted words go, the buffer beside them, how a
// word is laid out, and what places the groups.
struct CountingSort {
  WordCells words;
  WordCells buffer;
  // The words are counting words (order_word.h) of this many index bits.
  int indexBits;
  int topDigitBits;
  SortedGroups* groups;
};

// The top digit's width for keys of `keyBits` bits: once it is used, the key bits left, the index
// and the count must share 64 bits.
int topDigitBitsFor(int indexBits, int keyBits) {
  return keyBits <= kDigitBits ? keyBits : std::max(kDigitBits, keyBits - (64 - 2 * indexBits));
}

// Places the group at places at .. at + size, now in the sorted words. The buffer at the same
// places is no longer needed by the sort, so placing may use it.
void placeGroup(const CountingSort& sort, std::size_t at, std::size_t size, std::uint64_t key) {
  placeSortedGroup(*sort.groups, cellsFrom(sort.words, at), size, at, key,
                   cellsFrom(sort.buffer, at));
}

// `prefix` is the part's key bits above its lowest `bitsLeft`, which all its entries share;
// `depth` is how many passes by a digit stand above the part.
void sortPart(const CountingSort& sort, WordCells from, WordCells other, std::size_t at,
              std::size_t size, int bitsLeft, std::uint64_t prefix, bool top, std::size_t depth);

// The scratch storage of sortSmallPart, some 1.3 KiB. Static rather than on the stack: a compiler
// that inlines sortSmallPart into sortPart, as clang does, would otherwise give every level of the
// recursion that storage, which a run on a 16 KiB stack cannot spare.
struct SmallPartScratch {
  std::array<std::int32_t, kSmallPart> keys;
  std::array<std::int32_t, kSmallPart> places;
  std::array<std::uint64_t, kSmallPart> words;
  std::array<std::int32_t, kSmallPart> sortedKeys;
};
SmallPartScratch smallPartScratch;

// A part of few entries, whose keys differ only in their lowest `bitsLeft` bits (at most 25):
// compares every entry with every other in fixed loops without branches, which the compiler can
// do several at a time. Each key is made unique by the entry's place below it, so that an
// entry's place in the order is the number of smaller ones.
void sortSmallPart(const CountingSort& sort, WordCells from, std::size_t at, std::size_t size,
                   int bitsLeft, std::uint64_t prefix, bool top) {
  assert(size <= kSmallPart && bitsLeft <= 25);
  constexpr int kPlaceBits = 6;
  // Padding with the largest key leaves every count as it is.
  const std::size_t padded = (size + 7) & ~std::size_t{7};
  std::array<std::int32_t, kSmallPart>& keys = smallPartScratch.keys;
  std::array<std::int32_t, kSmallPart>& places = smallPartScratch.places;
  for (std::size_t i = 0; i < padded; ++i) {
    keys[i] =
        i < size
            ? static_cast<std::int32_t>(
                  keyBitsOfCounting(wordAt(from, i), sort.indexBits, bitsLeft) << kPlaceBits | i)
            : INT32_MAX;
    places[i] = static_cast<std::int32_t>(i);
  }
  std::array<std::uint64_t, kSmallPart>& words = smallPartScratch.words;
  std::array<std::int32_t, kSmallPart>& sortedKeys = smallPartScratch.sortedKeys;
  for (std::size_t i = 0; i < size; ++i) {
    const std::int32_t key = keys[i];
    const std::int32_t keyAlone = key >> kPlaceBits << kPlaceBits;
    const auto place = static_cast<std::int32_t>(i);
    std::int32_t before = 0;
    std::int32_t smallerBefore = 0;
    for (std::size_t j = 0; j < padded; ++j) {
      before += keys[j] < key ? 1 : 0;
      smallerBefore += (keys[j] < keyAlone ? 1 : 0) & (places[j] < place ? 1 : 0);
    }
    const std::uint64_t word = wordAt(from, i);
    const std::uint64_t counted = countOfCounting(word, sort.indexBits, top);
    words[static_cast<std::size_t>(before)] =
        countingWord(indexOfWord(word, sort.indexBits),
                     counted + static_cast<std::uint64_t>(smallerBefore), sort.indexBits);
    sortedKeys[static_cast<std::size_t>(before)] = keyAlone;
  }
  copyWords(cellsFrom(sort.words, at), cellsOf(words.data()), size);
  for (std::size_t start = 0; start < size;) {
    std::size_t end = start;
    while (end < size && sortedKeys[end] == sortedKeys[start]) ++end;
    const auto low = static_cast<std::uint64_t>(sortedKeys[start] >> kPlaceBits);
    placeGroup(sort, at + start, end - start, prefix << bitsLeft | low);
    start = end;
  }
}

// A part of many entries: moves them to `other` by their next digit, adding to each entry's count
// the entries before it in the part with a smaller digit, then sorts each of the new parts.
template <int Layers>
void sortByDigit(const CountingSort& sort, DigitPass<Layers>& pass, WordCells from, WordCells other,
                 std::size_t at, std::size_t size, int bitsLeft, std::uint64_t prefix, bool top,
                 std::size_t depth) {
  constexpr std::size_t kDigits = DigitPass<Layers>::kDigits;
  const int indexBits = sort.indexBits;
  const int digitBits = top ? sort.topDigitBits : std::min(kDigitBits, bitsLeft);
  std::array<std::uint32_t, kDigits>& counts = pass.counts;
  counts.fill(0);
  for (std::size_t i = 0; i < size; ++i) {
    ++counts[digitOfCounting(wordAt(from, i), indexBits, bitsLeft, digitBits)];
  }
  std::array<std::uint32_t, kDigits>& next = pass.next;
  std::uint32_t total = 0;
  for (std::size_t d = 0; d < kDigits; ++d) {
    next[d] = total;
    total += counts[d];
  }

  SmallerDigits<Layers>& smaller = pass.smaller;
  smaller.below.fill({});
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t word = wordAt(from, i);
    const unsigned digit = digitOfCounting(word, indexBits, bitsLeft, digitBits);
    const std::uint64_t counted = countSmallerAndAdd(smaller, digit);
    setWordAt(other, next[digit]++,
              countingWordWithoutDigit(word, indexBits, bitsLeft, digitBits, top, counted));
  }

  std::size_t start = 0;
  for (std::size_t d = 0; d < kDigits; ++d) {
    if (counts[d] == 0) continue;
    sortPart(sort, cellsFrom(other, start), cellsFrom(from, start), at + start, counts[d],
             bitsLeft - digitBits, prefix << digitBits | d, false, depth + 1);
    start += counts[d];
  }
}

// Sorts the part of `size` entries at `from` into sort.words + at, through `other`, which has the
// same room; the entries' keys agree except in their lowest `bitsLeft` bits.
void sortPart(const CountingSort& sort, WordCells from, WordCells other, std::size_t at,
              std::size_t size, int bitsLeft, std::uint64_t prefix, bool top, std::size_t depth) {
  // A part of one entry, or one whose keys are used up, is one group of equal keys.
  if (size == 1 || bitsLeft == 0) {
    const std::uint64_t rest = keyBitsOfCounting(wordAt(from, 0), sort.indexBits, bitsLeft);
    const WordCells to = cellsFrom(sort.words, at);
    if (from.bytes != to.bytes) copyWords(to, from, size);
    placeGroup(sort, at, size, prefix << bitsLeft | rest);
    return;
  }
  if (size <= kSmallPart && bitsLeft <= 25) {
    sortSmallPart(sort, from, at, size, bitsLeft, prefix, top);
    return;
  }
  if (top && sort.topDigitBits > kDigitBits) {
    sortByDigit(sort, topPass, from, other, at, size, bitsLeft, prefix, top, depth);
  } else {
    sortByDigit(sort, lowerPasses[depth], from, other, at, size, bitsLeft, prefix, top, depth);
  }
}

}  // namespace

bool countsFitBesideKeys(int indexBits, int keyBits) {
  return topDigitBitsFor(indexBits, keyBits) <= kWidestTopDigit;
}

void sortKeysCountingSmaller(WordCells words, WordCells buffer, std::size_t count, int indexBits,
                             int keyBits, SortedGroups& groups) {
  assert(count >= 2 && indexBits == static_cast<int>(std::bit_width(count - 1)));
  assert(countsFitBesideKeys(indexBits, keyBits) && groups.indexBits == indexBits);
  const CountingSort sort{.words = words,
                          .buffer = buffer,
                          .indexBits = indexBits,
                          .topDigitBits = topDigitBitsFor(indexBits, keyBits),
                          .groups = &groups};
  sortPart(sort, words, buffer, 0, count, keyBits, 0, true, 0);
}
