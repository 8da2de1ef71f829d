#ifndef HOLDINGS_EXCHANGE_ORDER_H_
#define HOLDINGS_EXCHANGE_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "holdings/text.h"

// The order in which an exchange sort leaves a table of `entryCount` symbols: entry i of the
// result is the index of the entry that ends at place i. The exchange sort compares, for each i,
// entry i with every later entry j and swaps the two whenever entry i's symbol orders after entry
// j's, comparing bytes as unsigned values with a proper prefix first. Computed without running it,
// in O(n log n) time and O(n) memory, n = `entryCount`, which may be 0 and at most 2^32 - 1.
// `spare` is scratch space: on return it holds at least `entryCount` words that the caller may
// use, so that applying the order needs no memory of its own. Throws std::bad_alloc when the
// scratch space cannot be had.
std::vector<std::uint64_t> exchangeSortOrder(std::size_t entryCount, const Text symbols[],
                                             std::vector<std::uint64_t>& spare);

#endif  // HOLDINGS_EXCHANGE_ORDER_H_
