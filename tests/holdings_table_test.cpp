#include "holdings/holdings_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/texts.h"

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

// The lengths in a given order, each a distinct text; two of a length make the same block size
// meet a nearly full block too.
struct PoolOrderCase {
  std::string name;
  std::vector<std::size_t> lengths;
};

void PrintTo(const PoolOrderCase& c, std::ostream* out) { *out << c.name; }

class PoolSizesTest : public testing::TestWithParam<PoolOrderCase> {};

TEST_P(PoolSizesTest, EveryTextIsKeptWholeAndCharged) {
  for (const bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "keepPaddedText" : "keepText");
    TextPool pool;
    std::uint64_t memoryLeft = UINT64_MAX;
    std::vector<std::string> originals;
    std::vector<Text> kept;
    std::uint64_t pooledBytes = 0;
    for (const std::size_t length : GetParam().lengths) {
      // The bytes after a padded text are readable and differ from the text's own.
      std::string bytes(length, static_cast<char>('a' + originals.size() % 26));
      bytes.append(kPaddedTextReach, '#');
      const std::string_view text(bytes.data(), length);
      const std::uint64_t before = memoryLeft;
      Text one;
      ASSERT_TRUE(padded ? keepPaddedText(pool, memoryLeft, text, one)
                         : keepText(pool, memoryLeft, text, one))
          << length;
      if (length > kInlineTextLength) pooledBytes += length;
      EXPECT_LE(before - memoryLeft, length + kFirstTextBlockBytes + kLastTextBlockBytes);
      originals.emplace_back(text);
      kept.push_back(one);
    }
    for (std::size_t i = 0; i < originals.size(); ++i) {
      ASSERT_TRUE(viewOf(kept[i]) == originals[i]) << "length " << originals[i].size();
    }
    EXPECT_GE(UINT64_MAX - memoryLeft, pooledBytes);
  }
}

std::vector<std::size_t> twiceDescending() {
  std::vector<std::size_t> lengths = textLengthsAroundSpecialSizes();
  std::reverse(lengths.begin(), lengths.end());
  std::vector<std::size_t> twice;
  for (const std::size_t length : lengths) twice.insert(twice.end(), {length, length});
  return twice;
}

std::vector<std::size_t> alternating() {
  std::vector<std::size_t> lengths;
  for (const std::size_t length : textLengthsAroundSpecialSizes())
    lengths.insert(lengths.end(), {length, 9});
  return lengths;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PoolSizesTest,
    testing::Values(PoolOrderCase{"ascending", textLengthsAroundSpecialSizes()},
                    PoolOrderCase{"each_twice_descending", twiceDescending()},
                    PoolOrderCase{"alternating_with_short", alternating()},
                    PoolOrderCase{"two_below_the_first_block",
                                  {kFirstTextBlockBytes - 1, kFirstTextBlockBytes - 1}},
                    PoolOrderCase{"just_below_a_block_of_its_own",
                                  {kOwnBlockTextLength - 1, kOwnBlockTextLength - 2, 100}}),
    [](const testing::TestParamInfo<PoolOrderCase>& c) { return c.param.name; });

}  // namespace
