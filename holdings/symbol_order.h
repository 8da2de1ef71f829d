#ifndef HOLDINGS_SYMBOL_ORDER_H_
#define HOLDINGS_SYMBOL_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The order in which an exchange sort leaves a table of `entryCount` symbols: entry i of the
// result is the index of the entry that ends at place i. The exchange sort compares, for each i,
// entry i with every later entry j and swaps the two whenever entry i's symbol orders after entry
// j's, comparing bytes as unsigned values with a proper prefix first. Computed without running it,
// in O(n log n) time and O(n) memory, n = `entryCount`.
std::vector<std::uint32_t> exchangeSortOrder(std::size_t entryCount,
                                             const std::string_view symbols[]);

#endif  // HOLDINGS_SYMBOL_ORDER_H_
