/*
 * Checks that creating a holdings table takes exactly the bytes its columns need, and that a
 * refused count leaves the table empty. Each test opens a budget scope just before the call it
 * measures, then reads the result, the memory figures and the table.
 */
#include "holdings/holdings_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "holdings/memory_budget.h"
#include "testing/memory_budget_scope.h"
#include "testing/texts.h"

namespace {

// A table's four columns: two of eight-byte texts, one of 4-byte counts, one of 8-byte prices.
constexpr std::uint64_t kEntryBytes = 8 + 8 + 4 + 8;

TEST(CreateHoldingsTableTest, MakesEmptyEntriesWithinTheBudget) {
  HoldingsTable table;
  // Three entries need 3 * 28 = 84 bytes, so one extra byte would exceed this budget.
  const MemoryBudgetScope budget(3 * kEntryBytes);
  ASSERT_EQ(createHoldingsTable(3, table), TableResult::created);
  EXPECT_EQ(memoryPeak(), 3 * kEntryBytes);
  EXPECT_EQ(memoryLeft(), 0u);
  EXPECT_EQ(table.holdingCount, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(viewOf(table.symbols[i]), "");
    EXPECT_EQ(viewOf(table.companyNames[i]), "");
    EXPECT_EQ(table.shareCounts[i], 0);
    EXPECT_EQ(table.sharePrices[i], 0.0);
  }
}

struct RefusedCase {
  std::int32_t holdingCount;
  std::uint64_t memoryBudget;
  TableResult expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter.
void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.holdingCount << " holdings in a budget of " << c.memoryBudget << " bytes";
}

class RefusedCountTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCountTest, LeavesTheTableEmptyAndTakesNothing) {
  HoldingsTable table;
  // Filled before the scope opens, so the emptiness checks prove that a refusal clears earlier
  // contents.
  ASSERT_EQ(createHoldingsTable(2, table), TableResult::created);
  const MemoryBudgetScope budget(GetParam().memoryBudget);
  EXPECT_EQ(createHoldingsTable(GetParam().holdingCount, table), GetParam().expected);
  // A zero peak means refusal precedes any allocation: with 27,999 bytes, a first column of 8,000
  // would fit and show here.
  EXPECT_EQ(memoryPeak(), 0u);
  EXPECT_EQ(table.holdingCount, 0);
  EXPECT_TRUE(table.symbols.empty());
  EXPECT_TRUE(table.sharePrices.empty());
}

// 1000 entries need 28,000 bytes, one more than offered. The largest count needs 60,129,542,116,
// above 2^34; wrapped to 32 bits that would be 4,294,967,268 and seem to fit.
INSTANTIATE_TEST_SUITE_P(Counts, RefusedCountTest,
                         testing::Values(RefusedCase{-1, kUnlimitedMemory,
                                                     TableResult::negativeCount},
                                         RefusedCase{std::numeric_limits<std::int32_t>::min(),
                                                     kUnlimitedMemory, TableResult::negativeCount},
                                         RefusedCase{1000, 1000 * kEntryBytes - 1,
                                                     TableResult::beyondMemory},
                                         RefusedCase{std::numeric_limits<std::int32_t>::max(),
                                                     1ull << 34, TableResult::beyondMemory}));

// Zero is the smallest accepted count, and succeeds even with no budget.
TEST(CreateHoldingsTableTest, AnEmptyTableNeedsNothing) {
  HoldingsTable table;
  const MemoryBudgetScope budget(0);
  EXPECT_EQ(createHoldingsTable(0, table), TableResult::created);
  EXPECT_EQ(table.holdingCount, 0);
}

}  // namespace
