#ifndef TESTING_EXCHANGE_SORT_H_
#define TESTING_EXCHANGE_SORT_H_

#include <cstdint>

#include "holdings/holdings_table.h"

// The quadratic exchange sort that sortBySymbol must match entry for entry: for each i, entry i
// is compared with every later entry j, and the two are swapped in all four arrays whenever entry
// i's symbol orders after entry j's. Kept as the reference for tests and benchmarks.
void exchangeSortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                          std::int32_t shareCounts[], double sharePrices[]);

// Orders the table of the four arrays with sortBySymbol, and a copy of it with the literal
// exchange sort, and returns the first place at which the two differ: another handle in either
// text column, another share count or another price, bit for bit. -1 when they agree everywhere.
std::int64_t firstPlaceUnlikeTheExchangeSort(std::int32_t holdingCount, Text symbols[],
                                             Text companyNames[], std::int32_t shareCounts[],
                                             double sharePrices[]);

#endif  // TESTING_EXCHANGE_SORT_H_
