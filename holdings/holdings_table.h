#ifndef HOLDINGS_HOLDINGS_TABLE_H_
#define HOLDINGS_HOLDINGS_TABLE_H_

#include <cstdint>
#include <vector>

#include "holdings/text.h"
#include "holdings/text_pool.h"

// One holding per entry index, in four parallel arrays of `holdingCount` entries each. Entry i of
// every array belongs to the same holding. The bytes of the symbols live in `symbolPool` and those
// of the company names in `namePool`; the symbols have a pool of their own so that ordering and
// listing, which read them in any order, find them close together.
struct HoldingsTable {
  std::int32_t holdingCount = 0;
  std::vector<Text> symbols;
  std::vector<Text> companyNames;
  std::vector<std::int32_t> shareCounts;
  std::vector<double> sharePrices;
  TextPool symbolPool;
  TextPool namePool;
};

// What createHoldingsTable made of a count.
enum class TableResult { created, negativeCount, beyondMemory };

// Makes `table` a table of `holdingCount` empty entries: empty symbols and company names, 0 shares
// and a price of 0.0. Refuses, leaving `table` empty, a negative count, and a count whose four
// arrays (28 bytes an entry) need more than the run's budget has left or cannot be had. That is
// checked before any of them is made, so that a count far beyond the budget is refused at once.
TableResult createHoldingsTable(std::int32_t holdingCount, HoldingsTable& table);

#endif  // HOLDINGS_HOLDINGS_TABLE_H_
