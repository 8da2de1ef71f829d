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
  Text empty = inlineText("x");
  ASSERT_TRUE(keepText(pool, memoryLeft, "", empty));
  EXPECT_EQ(empty.word, 0u);
  EXPECT_EQ(viewOf(empty), "");
}

// Up to seven bytes live in the Text itself, any bytes at all, and take nothing from the budget;
// from eight on they go to the pool. Equal short texts are equal Texts.
TEST(KeepTextTest, HoldsTextsOfUpToSevenBytesInPlace) {
  using namespace std::string_literals;
  TextPool pool;
  std::uint64_t memoryLeft = 100000;
  for (const std::string& value :
       {"A"s, "ACME"s, "SEVEN77"s, "\0"s, "A\0B"s, "\xFF\xFE\x80"s, "\0\0\0\0\0\0\0"s}) {
    Text kept;
    ASSERT_TRUE(keepText(pool, memoryLeft, value, kept));
    EXPECT_EQ(viewOf(kept), value);
    EXPECT_EQ(kept.word, inlineText(value).word);
    EXPECT_TRUE(pool.blocks.empty());
    EXPECT_EQ(memoryLeft, 100000u);
  }
  Text eight;
  ASSERT_TRUE(keepText(pool, memoryLeft, "EIGHT888", eight));
  EXPECT_EQ(viewOf(eight), "EIGHT888");
  EXPECT_EQ(pool.blocks.size(), 1u);
  EXPECT_LT(memoryLeft, 100000u);
}

TEST(KeepTextTest, TakesItsBlocksFromTheBudgetAndRefusesWhatDoesNotFit) {
  TextPool pool;
  std::uint64_t memoryLeft = 10000;
  Text first;
  ASSERT_TRUE(keepText(pool, memoryLeft, "ACME Holdings", first));
  EXPECT_LT(memoryLeft, 10000u - 13);
  const std::uint64_t left = memoryLeft;
  Text refused = inlineText("same");
  EXPECT_FALSE(keepText(pool, memoryLeft, std::string(300000, 'x'), refused));
  EXPECT_EQ(memoryLeft, left);
  EXPECT_EQ(viewOf(refused), "same");
  EXPECT_EQ(viewOf(first), "ACME Holdings");
}

TEST(KeepTextTest, APoolMovedFromStartsAfresh) {
  TextPool pool;
  std::uint64_t memoryLeft = UINT64_MAX;
  Text a;
  ASSERT_TRUE(keepText(pool, memoryLeft, "first text", a));
  TextPool moved = std::move(pool);
  Text b;
  ASSERT_TRUE(keepText(pool, memoryLeft, "second text", b));
  Text c;
  ASSERT_TRUE(keepText(moved, memoryLeft, "third text", c));
  EXPECT_EQ(viewOf(a), "first text");
  EXPECT_EQ(viewOf(b), "second text");
  EXPECT_EQ(viewOf(c), "third text");
}

}  // namespace
