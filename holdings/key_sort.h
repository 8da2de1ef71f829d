#ifndef HOLDINGS_KEY_SORT_H_
#define HOLDINGS_KEY_SORT_H_

#include <cstddef>
#include <cstdint>

#include "holdings/group_order.h"
#include "holdings/machine_words.h"

// Whether sortKeysCountingSmaller can sort `count` entries whose keys take `keyBits` bits, where
// indexBits is the bit width of count - 1: the count must fit beside the key and the index.
bool countsFitBesideKeys(int indexBits, int keyBits);

// Sorts `count` (at least 2) entries by key and, for each one, counts the entries before it in
// table order whose keys are smaller; countsFitBesideKeys must allow it. On entry, cell i of words
// is entry i's key shifted left by `indexBits`, the bit width of count - 1, with i in the bits
// below; keys are below 2^keyBits. `buffer` has `count` cells and is overwritten; the two must not
// overlap.
//
// Each group of equal keys is handed to placeSortedGroup with `groups` as soon as it is sorted,
// while its words are still close at hand. On return, words holds the entries in ascending key
// order, each word the entry's key above its index, and each group of equal keys in the order
// that an exchange sort leaves it in. Allocates nothing, and takes little of the stack: its
// counts have static storage, so it must not run in two threads at once.
void sortKeysCountingSmaller(WordCells words, WordCells buffer, std::size_t count, int indexBits,
                             int keyBits, SortedGroups& groups);

#endif  // HOLDINGS_KEY_SORT_H_
