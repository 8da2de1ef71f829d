#ifndef HOLDINGS_ORDER_WORD_H_
#define HOLDINGS_ORDER_WORD_H_

#include <cstdint>

// The three ways in which the ordering lays out an entry in one 64-bit word, each made and taken
// apart here alone. The entry's table index is always in the low bits.
//
//   keyed     a key, or the number of the entry's group of equal symbols, above an index of
//             `indexBits` bits: words of this form sort as their keys do, ties in index order
//   counted   while a group is arranged: a count above an index, each below 2^32
//   counting  while the counting sort runs: a count in the top `indexBits` bits, an index in the
//             low `indexBits` bits, and between them the key bits still to be sorted by

// The low `indexBits` bits, which hold an index.
inline std::uint64_t indexMaskOf(int indexBits) { return (std::uint64_t{1} << indexBits) - 1; }

// The keyed word of `key` and `index`; `index` must be below 2^indexBits.
inline std::uint64_t keyedWord(std::uint64_t key, std::uint64_t index, int indexBits) {
  return key << indexBits | index;
}

// The key of keyed word `word`.
inline std::uint64_t keyOfWord(std::uint64_t word, int indexBits) { return word >> indexBits; }

// The index of a keyed or counting word `word`.
inline std::uint64_t indexOfWord(std::uint64_t word, int indexBits) {
  return word & indexMaskOf(indexBits);
}

// Where a counted word's count starts.
inline constexpr int kGroupCountShift = 32;

// The counted word of `count` and `index`, both below 2^32.
inline std::uint64_t countedWord(std::uint64_t count, std::uint64_t index) {
  return count << kGroupCountShift | index;
}

// The count and the index of counted word `word`.
inline std::uint64_t countOfCounted(std::uint64_t word) { return word >> kGroupCountShift; }
inline std::uint64_t indexOfCounted(std::uint64_t word) {
  return word & ((std::uint64_t{1} << kGroupCountShift) - 1);
}

// Where a counting word's count starts.
inline int countingCountShift(int indexBits) { return 64 - indexBits; }

// The counting word of an index and a count, with no key bits left.
inline std::uint64_t countingWord(std::uint64_t index, std::uint64_t count, int indexBits) {
  return index | count << countingCountShift(indexBits);
}

// The count of counting word `word`. Until the sort has used its first digit, key bits may still
// stand where the count goes, so there it is 0 whatever the word's top bits hold.
inline std::uint64_t countOfCounting(std::uint64_t word, int indexBits, bool firstDigit) {
  return firstDigit ? 0 : word >> countingCountShift(indexBits);
}

// The lowest `bits` of the key bits of counting word `word`.
inline std::uint64_t keyBitsOfCounting(std::uint64_t word, int indexBits, int bits) {
  return word >> indexBits & ((std::uint64_t{1} << bits) - 1);
}

// The digit of `digitBits` bits at the top of the `bitsLeft` key bits of counting word `word`.
inline unsigned digitOfCounting(std::uint64_t word, int indexBits, int bitsLeft, int digitBits) {
  return static_cast<unsigned>(word >> (indexBits + bitsLeft - digitBits)) &
         ((1u << digitBits) - 1);
}

// Counting word `word` without the digit of `digitBits` bits at the top of its `bitsLeft` key
// bits, `added` more in its count: the lower key bits, the index and the count stay.
inline std::uint64_t countingWordWithoutDigit(std::uint64_t word, int indexBits, int bitsLeft,
                                              int digitBits, bool firstDigit, std::uint64_t added) {
  const int below = indexBits + bitsLeft - digitBits;
  const std::uint64_t keep = ((std::uint64_t{1} << below) - 1) |
                             (firstDigit ? 0 : ~std::uint64_t{0} << countingCountShift(indexBits));
  return (word & keep) + (added << countingCountShift(indexBits));
}

// Counting word `word`, its key bits left out, as a counted word.
inline std::uint64_t countedOfCounting(std::uint64_t word, int indexBits) {
  return countedWord(word >> countingCountShift(indexBits), indexOfWord(word, indexBits));
}

#endif  // HOLDINGS_ORDER_WORD_H_
