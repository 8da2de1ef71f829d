#ifndef TESTING_EXCHANGE_SORT_H_
#define TESTING_EXCHANGE_SORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "holdings/holdings_table.h"

// The quadratic exchange sort that sortBySymbol must match entry for entry, on the symbols as
// plain bytes: for each i, entry i is compared with every later entry j, byte by byte as unsigned
// values (a proper prefix first), and the two are swapped whenever entry i's symbol orders after
// entry j's. Returns, for each place of the ordered table, the place its entry had in `symbols`.
// Kept as the reference for tests and benchmarks.
std::vector<std::size_t> exchangeSortOrder(std::vector<std::string> symbols);

// Moves the entries of the four arrays to the places that `order` (from exchangeSortOrder) gives.
void applyOrder(const std::vector<std::size_t>& order, Text symbols[], Text companyNames[],
                std::int32_t shareCounts[], double sharePrices[]);

// Orders the table of the four arrays with sortBySymbol and returns the first place at which it
// is unlike the exchange sort of `symbolBytes`, the same symbols as plain bytes: an entry there
// with other bytes in either text column's handle, another share count or another price, bit for
// bit. -1 when the two agree everywhere.
std::int64_t firstPlaceUnlikeTheExchangeSort(std::int32_t holdingCount, Text symbols[],
                                             Text companyNames[], std::int32_t shareCounts[],
                                             double sharePrices[],
                                             const std::vector<std::string>& symbolBytes);

#endif  // TESTING_EXCHANGE_SORT_H_
