#ifndef HOLDINGS_GROUP_ORDER_H_
#define HOLDINGS_GROUP_ORDER_H_

#include <cstddef>
#include <cstdint>

#include "holdings/machine_words.h"
#include "holdings/order_word.h"
#include "holdings/rank_select.h"

// The order in which an exchange sort leaves the entries of one group of equal symbols. Follow
// the table in its original order, keeping a queue of entries for each symbol: an entry joins the
// back of its own symbol's queue, and moves the front of every larger symbol's queue to that
// queue's back. Each queue, read from the front, is the order in which the exchange sort leaves
// that symbol's entries. For one symbol, the number of moves between two of its entries is the
// number of smaller symbols standing between them in the table; a queue that is only ever rotated
// and appended to is a circle with a moving front, so each entry's arrival is an insertion just
// before the front, and the insertions are resolved from last to first against a counter of free
// slots.

// Rewrites `group`, one symbol's entries (at least two) in ascending table order, into the order
// the exchange sort leaves them in. On entry each word is counted (order_word.h): an entry's index
// and the number of entries with smaller symbols that stand before it in the table;
// `smallerInTable` is the number of those in all. On return each word is an index alone. `circle`
// has room for the group's words and is overwritten, and so is `freeSlots`, which must have room
// for the group (reserveFreeSlots). Allocates nothing.
void arrangeGroup(WordCells group, std::size_t groupSize, std::uint64_t smallerInTable,
                  WordCells circle, FreeSlots& freeSlots);

// What placing the groups that sortKeysCountingSmaller sorts needs: how its words are laid out,
// and the free slots for the largest group, taken before the sort starts.
struct SortedGroups {
  int indexBits = 0;
  FreeSlots freeSlots;
};

// Places one group of equal keys that the counting sort has just sorted, while its words are
// still close at hand. The `size` cells of `group` are the group's entries, in table order, at
// places at .. at + size of the order, exactly `at` entries having smaller keys: each word is a
// counting word (order_word.h), its count that of smaller keys before it in table order, its key
// bits any that the group shares. `key` is the group's key. Each word becomes keyed, by that key,
// the group in the order an exchange sort leaves it; the first `size` cells of `spare` are used as
// scratch.
void placeSortedGroup(SortedGroups& groups, WordCells group, std::size_t size, std::size_t at,
                      std::uint64_t key, WordCells spare);

#endif  // HOLDINGS_GROUP_ORDER_H_
