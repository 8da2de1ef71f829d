/*
 * Sizes the four parallel arrays of a holdings table together, so that a caller gets either all of
 * them at full length or an empty table.
 */
#include "holdings/holdings_table.h"

#include <cstddef>
#include <new>

#include "holdings/memory_budget.h"

namespace {

// The bytes a table entry takes in its four arrays.
constexpr std::uint64_t kColumnBytesPerEntry =
    sizeof(Text) * 2 + sizeof(std::int32_t) + sizeof(double);

}  // namespace

TableResult createHoldingsTable(std::int32_t holdingCount, HoldingsTable& table) {
  table = HoldingsTable{};
  if (holdingCount < 0) return TableResult::negativeCount;
  const auto entries = static_cast<std::size_t>(holdingCount);
  // Multiplied in 64 bits because the product can pass 32: 200,000,000 entries at 28 bytes take
  // 5,600,000,000.
  if (static_cast<std::uint64_t>(holdingCount) * kColumnBytesPerEntry > memoryLeft()) {
    return TableResult::beyondMemory;
  }
  try {
    table.symbols.resize(entries);
    table.companyNames.resize(entries);
    table.shareCounts.resize(entries);
    table.sharePrices.resize(entries);
  } catch (const std::bad_alloc&) {
    // A later resize can throw after earlier arrays have grown, so all are emptied together.
    table = HoldingsTable{};
    return TableResult::beyondMemory;
  }
  table.holdingCount = holdingCount;
  return TableResult::created;
}
