#ifndef HOLDINGS_KEY_SORT_H_
#define HOLDINGS_KEY_SORT_H_

#include <cstddef>
#include <cstdint>

// Takes the groups of equal keys that sortKeysCountingSmaller finds, one at a time, in
// ascending key order.
class KeyGroups {
 public:
  // Called once for each group. group[0 .. size) are the group's entries, in table order, at
  // places at .. at + size of the order: each word has the entry's index in its low `indexBits`
  // bits and the count in its top `indexBits` bits (smallerCountOf reads it); the bits between
  // may hold key bits that the group shares. `key` is the group's key. The call may rewrite the
  // group's words, and may use spare[0 .. size) as it likes until it returns.
  virtual void take(std::uint64_t* group, std::size_t size, std::size_t at, std::uint64_t key,
                    std::uint64_t* spare) = 0;

 protected:
  ~KeyGroups() = default;
};

// Whether sortKeysCountingSmaller can sort `count` entries whose keys take `keyBits` bits, where
// indexBits is the bit width of count - 1: the count must fit beside the key and the index.
bool countsFitBesideKeys(int indexBits, int keyBits);

// Sorts `count` (at least 2) entries by key and, for each one, counts the entries before it in
// table order whose keys are smaller; countsFitBesideKeys must allow it. On entry, words[i] is
// entry i's key shifted left by `indexBits`, the bit width of count - 1, with i in the bits below;
// keys are below 2^keyBits. `buffer` has room for `count` words and is overwritten.
//
// On return, words holds the entries in ascending key order, equal keys in table order, each
// group of equal keys as `groups` left it; `groups` is given each group as soon as it is sorted,
// while its words are still close at hand. Allocates nothing.
void sortKeysCountingSmaller(std::uint64_t words[], std::uint64_t buffer[], std::size_t count,
                             int indexBits, int keyBits, KeyGroups& groups);

// The count kept in a word that sortKeysCountingSmaller returned.
inline std::uint64_t smallerCountOf(std::uint64_t word, int indexBits) {
  return word >> (64 - indexBits);
}

#endif  // HOLDINGS_KEY_SORT_H_
