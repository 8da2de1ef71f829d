#ifndef HOLDINGS_KEY_SORT_H_
#define HOLDINGS_KEY_SORT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// Sorts `count` (at least 2) entries by key and, for each one, counts the entries before it in
// table order whose keys are smaller. On entry, words[i] is entry i's key shifted left by
// `indexBits`, the bit width of count - 1, with i in the bits below; keys are below 2^keyBits.
// `buffer` has room for `count` words and is overwritten.
//
// On return, words holds the entries in ascending key order, equal keys in table order: each word
// has the entry's index in its low `indexBits` bits and the count in its top `indexBits` bits
// (smallerCountOf reads the count). `startsGroup` marks, for each place, whether its key differs
// from the one before it. Returns false, touching nothing, when the keys are too wide for the
// counts to fit beside them; then another way of sorting is needed.
bool sortKeysCountingSmaller(std::uint64_t words[], std::uint64_t buffer[], std::size_t count,
                             int indexBits, int keyBits, std::vector<bool>& startsGroup);

// The count kept in a word that sortKeysCountingSmaller returned.
inline std::uint64_t smallerCountOf(std::uint64_t word, int indexBits) {
  return word >> (64 - indexBits);
}

#endif  // HOLDINGS_KEY_SORT_H_
