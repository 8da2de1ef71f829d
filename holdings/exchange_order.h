#ifndef HOLDINGS_EXCHANGE_ORDER_H_
#define HOLDINGS_EXCHANGE_ORDER_H_

#include <cstddef>
#include <cstdint>

#include "holdings/text.h"

// Reorders the four columns of a table of `entryCount` entries, moving each entry in all four at
// once, into the order that an exchange sort of its symbols leaves them in. The exchange sort
// compares, for each i, entry i with every later entry j and swaps the two whenever entry i's
// symbol orders after entry j's, comparing bytes as unsigned values with a proper prefix first.
// Done without running it, in O(n log n) time and O(n) memory, n = `entryCount`, which may be 0
// and at most 2^32 - 1. Throws std::bad_alloc, having changed nothing, when the memory cannot be
// had. How it is done is told once, at the head of exchange_order.cpp.
void exchangeSortColumns(std::size_t entryCount, Text symbols[], Text companyNames[],
                         std::int32_t shareCounts[], double sharePrices[]);

#endif  // HOLDINGS_EXCHANGE_ORDER_H_
