#include "holdings/holdings_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(CreateHoldingsTableTest, MakesEmptyEntriesWithinTheBudget) {
  HoldingsTable table;
  ASSERT_TRUE(createHoldingsTable(3, holdingsTableBytes(3), table));
  EXPECT_EQ(table.holdingCount, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table.symbols[i], "");
    EXPECT_EQ(table.companyNames[i], "");
    EXPECT_EQ(table.shareCounts[i], 0);
    EXPECT_EQ(table.sharePrices[i], 0.0);
  }
}

struct RefusedCase {
  std::int32_t holdingCount;
  std::uint64_t memoryBudget;
};

class RefusedCountTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCountTest, LeavesTheTableEmpty) {
  HoldingsTable table;
  ASSERT_TRUE(createHoldingsTable(2, UINT64_MAX, table));
  EXPECT_FALSE(createHoldingsTable(GetParam().holdingCount, GetParam().memoryBudget, table));
  EXPECT_EQ(table.holdingCount, 0);
  EXPECT_TRUE(table.symbols.empty());
  EXPECT_TRUE(table.sharePrices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RefusedCountTest,
    testing::Values(RefusedCase{-1, UINT64_MAX},
                    RefusedCase{std::numeric_limits<std::int32_t>::min(), UINT64_MAX},
                    RefusedCase{1000, holdingsTableBytes(1000) - 1},
                    RefusedCase{std::numeric_limits<std::int32_t>::max(), 1ull << 34}));

TEST(CreateHoldingsTableTest, AnEmptyTableNeedsNothing) {
  HoldingsTable table;
  EXPECT_TRUE(createHoldingsTable(0, 0, table));
  EXPECT_EQ(table.holdingCount, 0);
}

TEST(KeepTextTest, CopiesStayIntactAsThePoolGrows) {
  TextPool pool;
  std::vector<std::string> originals;
  std::vector<std::string_view> kept;
  for (int i = 0; i < 100000; ++i) {
    originals.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 40), 'x'));
    kept.push_back(keepText(pool, originals.back()));
  }
  const std::string big(600000, 'b');
  const std::string_view keptBig = keepText(pool, big);
  for (std::size_t i = 0; i < originals.size(); ++i) ASSERT_EQ(kept[i], originals[i]);
  EXPECT_EQ(keptBig, big);
  EXPECT_NE(keptBig.data(), big.data());
  EXPECT_EQ(keepText(pool, "").size(), 0u);
}

}  // namespace
