#include "holdings/holdings_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

TEST(CreateHoldingsTableTest, MakesEmptyEntriesWithinTheBudget) {
  HoldingsTable table;
  std::uint64_t memoryLeft = holdingsTableBytes(3) + 5;
  ASSERT_EQ(createHoldingsTable(3, memoryLeft, table), TableResult::created);
  EXPECT_EQ(memoryLeft, 5u);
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

class RefusedCountTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCountTest, LeavesTheTableEmptyAndTheBudgetWhole) {
  HoldingsTable table;
  std::uint64_t unlimited = UINT64_MAX;
  ASSERT_EQ(createHoldingsTable(2, unlimited, table), TableResult::created);
  std::uint64_t memoryLeft = GetParam().memoryBudget;
  EXPECT_EQ(createHoldingsTable(GetParam().holdingCount, memoryLeft, table), GetParam().expected);
  EXPECT_EQ(memoryLeft, GetParam().memoryBudget);
  EXPECT_EQ(table.holdingCount, 0);
  EXPECT_TRUE(table.symbols.empty());
  EXPECT_TRUE(table.sharePrices.empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, RefusedCountTest,
                         testing::Values(RefusedCase{-1, UINT64_MAX, TableResult::negativeCount},
                                         RefusedCase{std::numeric_limits<std::int32_t>::min(),
                                                     UINT64_MAX, TableResult::negativeCount},
                                         RefusedCase{1000, holdingsTableBytes(1000) - 1,
                                                     TableResult::beyondMemory},
                                         RefusedCase{std::numeric_limits<std::int32_t>::max(),
                                                     1ull << 34, TableResult::beyondMemory}));

TEST(CreateHoldingsTableTest, AnEmptyTableNeedsNothing) {
  HoldingsTable table;
  std::uint64_t memoryLeft = 0;
  EXPECT_EQ(createHoldingsTable(0, memoryLeft, table), TableResult::created);
  EXPECT_EQ(table.holdingCount, 0);
}

TEST(KeepTextTest, CopiesStayIntactAsThePoolGrows) {
  TextPool pool;
  std::uint64_t memoryLeft = UINT64_MAX;
  std::vector<std::string> originals;
  std::vector<Text> kept;
  for (int i = 0; i < 100000; ++i) {
    originals.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
    kept.emplace_back();
    ASSERT_TRUE(keepText(pool, memoryLeft, originals.back(), kept.back()));
  }
  const std::string big(600000, 'b');
  Text keptBig;
  ASSERT_TRUE(keepText(pool, memoryLeft, big, keptBig));
  for (std::size_t i = 0; i < originals.size(); ++i) ASSERT_EQ(viewOf(kept[i]), originals[i]);
  EXPECT_EQ(viewOf(keptBig), big);
  EXPECT_NE(viewOf(keptBig).data(), big.data());
  Text empty{"not empty"};
  ASSERT_TRUE(keepText(pool, memoryLeft, "", empty));
  EXPECT_EQ(empty.stored, nullptr);
}

TEST(KeepTextTest, TakesItsBlocksFromTheBudgetAndRefusesWhatDoesNotFit) {
  TextPool pool;
  std::uint64_t memoryLeft = 10000;
  Text first;
  ASSERT_TRUE(keepText(pool, memoryLeft, "ACME", first));
  EXPECT_LT(memoryLeft, 10000u - 4);
  const std::uint64_t left = memoryLeft;
  Text refused{"unchanged"};
  EXPECT_FALSE(keepText(pool, memoryLeft, std::string(300000, 'x'), refused));
  EXPECT_EQ(memoryLeft, left);
  EXPECT_STREQ(refused.stored, "unchanged");
  EXPECT_EQ(viewOf(first), "ACME");
}

TEST(KeepTextTest, APoolMovedFromStartsAfresh) {
  TextPool pool;
  std::uint64_t memoryLeft = UINT64_MAX;
  Text a;
  ASSERT_TRUE(keepText(pool, memoryLeft, "first", a));
  TextPool moved = std::move(pool);
  Text b;
  ASSERT_TRUE(keepText(pool, memoryLeft, "second", b));
  Text c;
  ASSERT_TRUE(keepText(moved, memoryLeft, "third", c));
  EXPECT_EQ(viewOf(a), "first");
  EXPECT_EQ(viewOf(b), "second");
  EXPECT_EQ(viewOf(c), "third");
}

}  // namespace
