#ifndef HOLDINGS_HOLDINGS_TABLE_H_
#define HOLDINGS_HOLDINGS_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Owns the bytes behind the symbols and company names of one table. Text kept here stays at the
// same address until the pool itself is destroyed, so views into it never dangle while the table
// lives.
struct TextPool {
  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;
  std::size_t left = 0;
};

// Copies `text` into `pool` and returns a view of the copy. Empty text takes no space and comes
// back as an empty view.
std::string_view keepText(TextPool& pool, std::string_view text);

// One holding per entry index, in four parallel arrays of `holdingCount` entries each. Entry i of
// every array belongs to the same holding. Symbols and company names are byte strings whose bytes
// live in `symbolText` and `nameText`; the symbols have a pool of their own so that ordering and
// listing, which read them in any order, find them close together.
struct HoldingsTable {
  std::int32_t holdingCount = 0;
  std::vector<std::string_view> symbols;
  std::vector<std::string_view> companyNames;
  std::vector<std::int32_t> shareCounts;
  std::vector<double> sharePrices;
  TextPool symbolText;
  TextPool nameText;
};

// The memory a table of `holdingCount` entries needs at its peak, including the scratch space that
// ordering it takes, but not the bytes of its texts. Negative counts need nothing.
std::uint64_t holdingsTableBytes(std::int32_t holdingCount);

// Makes `table` a table of `holdingCount` empty entries: empty symbols and company names, 0 shares
// and a price of 0.0. Returns false, leaving `table` empty, when the count is negative, when a
// table of that size needs more than `memoryBudget` bytes, or when the memory cannot be had.
bool createHoldingsTable(std::int32_t holdingCount, std::uint64_t memoryBudget,
                         HoldingsTable& table);

#endif  // HOLDINGS_HOLDINGS_TABLE_H_
