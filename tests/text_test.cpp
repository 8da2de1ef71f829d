#include "holdings/text.h"

#include "holdings/recent_texts.h"
#include "holdings/text_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "holdings/memory_budget.h"
#include "testing/memory_budget_scope.h"
#include "testing/texts.h"

namespace {

TEST(KeepTextTest, CopiesStayIntactAsThePoolGrows) {
  TextPool pool;
  std::vector<std::string> originals;
  std::vector<Text> kept;
  for (int i = 0; i < 100000; ++i) {
    originals.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
    kept.push_back(keepText(pool, originals.back()));
  }
  const std::string big(600000, 'b');
  const Text keptBig = keepText(pool, big);
  for (std::size_t i = 0; i < originals.size(); ++i) ASSERT_EQ(viewOf(kept[i]), originals[i]);
  EXPECT_EQ(viewOf(keptBig), big);
  EXPECT_NE(viewOf(keptBig).data(), big.data());
  const Text empty = keepText(pool, "");
  EXPECT_FALSE(isPooled(empty));
  EXPECT_TRUE(sameHandle(empty, Text{}));
  EXPECT_EQ(viewOf(empty), "");
}

// Up to seven bytes live in the Text itself, any bytes at all, and take no memory; from eight on
// they go to the pool. Equal short texts are equal Texts.
TEST(KeepTextTest, HoldsTextsOfUpToSevenBytesInPlace) {
  using namespace std::string_literals;
  TextPool pool;
  const std::vector<std::string> values = {"A"s,    "ACME"s,         "SEVEN77"s,       "\0"s,
                                           "A\0B"s, "\xFF\xFE\x80"s, "\0\0\0\0\0\0\0"s};
  const MemoryBudgetScope budget(100000);
  for (const std::string& value : values) {
    const Text kept = keepText(pool, value);
    EXPECT_EQ(viewOf(kept), value);
    EXPECT_TRUE(sameHandle(kept, inlineText(value)));
    EXPECT_TRUE(pool.blocks.empty());
    EXPECT_EQ(memoryPeak(), 0u);
  }
  const Text eight = keepText(pool, "EIGHT888");
  EXPECT_EQ(viewOf(eight), "EIGHT888");
  // A pooled text takes memory, within what a first block takes; how the pool lays out its blocks
  // is its own.
  EXPECT_GT(memoryPeak(), 0u);
  EXPECT_LE(memoryPeak(), 2 * kFirstTextBlockBytes);
}

// A text of up to seven bytes, any bytes, comes back as the same handle from its ordering key.
// Keeps `text` as the reader keeps a name: looked up among `recent`, from a copy followed by
// other bytes, which are `after` and must not count.
Text keepAsAName(TextPool& pool, RecentTexts& recent, const std::string& text, char after = 'z') {
  const std::string padded = text + std::string(32, after);
  const std::string_view view(padded.data(), text.size());
  return keepRecentText(pool, recent, lookUpText(recent, view), view);
}

TEST(RecentTextsTest, TheSameBytesShareOneCopyAndOtherBytesGetTheirOwn) {
  // One slot for four to seven texts, so that every text meets every other in it.
  for (const std::int32_t count : {4, 1000}) {
    SCOPED_TRACE(count);
    TextPool pool;
    RecentTexts recent;
    prepareRecentTexts(recent, count);
    ASSERT_EQ(recent.slots.size(), count == 4 ? 1u : 128u);
    const std::vector<std::string> texts = {
        "Acme Holdings",           "Acme Holdingz",
        "acme Holdings",           "Acme Holding",
        std::string(8, 'e'),       std::string(23, 'f'),
        std::string(16, 'g'),      std::string("N\0L\0\xFF\x80 Co", 9),
        "Acme Holdings Group Inc", "Acme Holdings Group Inz",
        "Acme Holdings Group In",  "Acme Holdings Group Incorporated",
        std::string(200, 'j')};
    std::vector<Text> first;
    for (const std::string& text : texts) first.push_back(keepAsAName(pool, recent, text));
    for (std::size_t round = 0; round < 3; ++round) {
      for (std::size_t k = 0; k < texts.size(); ++k) {
        const Text again = keepAsAName(pool, recent, texts[k], static_cast<char>('a' + round));
        ASSERT_EQ(viewOf(again), texts[k]);
        // With slots enough, a text met again is the copy kept first.
        if (count == 1000) {
          EXPECT_TRUE(sameHandle(again, first[k])) << k;
        }
      }
    }
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(viewOf(first[k]), texts[k]);
  }
}

// Texts longer than a slot holds that agree in their length and in all the slot holds, and
// differ only in the bytes compared with the kept copy: its first or its last. They share one
// slot, so each one kept takes the slot from the one before.
TEST(RecentTextsTest, TextsThatDifferPastWhatTheSlotHoldsAreToldApart) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Acme Holdings Group Incorporated", "Acme Holdings Group Incorporatez"},
      {"Acme Holdings Group Incorporated", "Acme Holdings Group IncXrporated"},
      {std::string(32, 'h'), std::string(31, 'h') + "i"},
      {std::string(254, 'j'), std::string(253, 'j') + "k"},
      {std::string(40, 'n'), std::string(23, 'n') + '\0' + std::string(16, 'n')}};
  for (const auto& [one, other] : pairs) {
    SCOPED_TRACE(other);
    TextPool pool;
    RecentTexts recent;
    prepareRecentTexts(recent, 1000);
    const Text first = keepAsAName(pool, recent, one);
    EXPECT_TRUE(sameHandle(keepAsAName(pool, recent, one, 'a'), first));
    const Text second = keepAsAName(pool, recent, other);
    EXPECT_EQ(viewOf(second), other);
    EXPECT_FALSE(sameHandle(second, first));
    EXPECT_TRUE(sameHandle(keepAsAName(pool, recent, other, 'b'), second));
    const Text third = keepAsAName(pool, recent, one);
    EXPECT_EQ(viewOf(third), one);
    EXPECT_FALSE(sameHandle(third, second));
  }
}

// Texts from the shortest that is not held in place to the longest whose length takes one byte,
// on each side of what a slot holds (23 bytes).
TEST(RecentTextsTest, SharesTextsOfEightTo254Bytes) {
  for (const std::size_t length : std::vector<std::size_t>{7, 8, 23, 24, 254, 255}) {
    const bool shared = length >= 8 && length <= 254;
    EXPECT_EQ(sharedLength(std::string(length, 'x')), shared) << length;
  }
  EXPECT_FALSE(sharedLength(""));
  RecentTexts recent;
  for (const std::int32_t count : {0, 3}) {
    prepareRecentTexts(recent, count);
    EXPECT_TRUE(recent.slots.empty()) << count;
  }
  // Rounded down, 524,284 texts would have 65,536 slots anyway; from 524,288 on, only the most of
  // 65,536 keeps them there.
  for (const auto& [count, slots] :
       std::vector<std::pair<std::int32_t, std::size_t>>{{4, 1},
                                                         {8, 2},
                                                         {12, 2},
                                                         {16, 4},
                                                         {524'284, 65536},
                                                         {524'288, 65536},
                                                         {1'000'000, 65536},
                                                         {INT32_MAX, 65536}}) {
    prepareRecentTexts(recent, count);
    EXPECT_EQ(recent.slots.size(), slots) << count;
  }
}

TEST(OrderingKeyTest, AShortTextComesBackFromItsKey) {
  using namespace std::string_literals;
  for (const std::string& value : {""s, "A"s, "ACME"s, "SEVEN77"s, "\0"s, "A\0B"s, "\xFF\xFE\x80"s,
                                   "\0\0\0\0\0\0\0"s, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s}) {
    const Text text = inlineText(value);
    EXPECT_TRUE(sameHandle(textOfOrderingKey(orderingKeyOf(text)), text))
        << value.size() << " bytes";
  }
}

TEST(KeepTextTest, ARefusedBlockLeavesThePoolAsItWas) {
  TextPool pool;
  const MemoryBudgetScope budget(10000);
  const Text first = keepText(pool, "ACME Holdings");
  const std::size_t used = pool.used;
  EXPECT_THROW(keepText(pool, std::string(300000, 'x')), std::bad_alloc);
  EXPECT_EQ(pool.used, used);
  EXPECT_TRUE(pool.longTexts.empty());
  EXPECT_EQ(viewOf(first), "ACME Holdings");
  const Text another = keepText(pool, "Another name");
  EXPECT_EQ(viewOf(another), "Another name");
}

TEST(KeepTextTest, APoolMovedFromStartsAfresh) {
  TextPool pool;
  const Text a = keepText(pool, "first text");
  TextPool moved = std::move(pool);
  const Text b = keepText(pool, "second text");
  const Text c = keepText(moved, "third text");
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
  std::vector<std::string> originals;
  std::vector<Text> kept;
  for (const std::size_t length : GetParam().lengths) {
    originals.emplace_back(length, static_cast<char>('a' + originals.size() % 26));
  }
  kept.reserve(originals.size());
  TextPool pool;
  pool.blocks.reserve(originals.size());
  pool.longTexts.reserve(originals.size());
  std::uint64_t pooledBytes = 0;
  const MemoryBudgetScope budget(kUnlimitedMemory);
  for (const std::string& text : originals) {
    const std::uint64_t before = memoryPeak();
    kept.push_back(keepText(pool, text));
    if (text.size() > kInlineTextLength) pooledBytes += text.size();
    // No text takes more than itself and the largest shared block.
    EXPECT_LE(memoryPeak() - before, text.size() + 16 + kLastTextBlockBytes + 8) << text.size();
  }
  // Every byte kept is charged.
  EXPECT_GE(memoryPeak(), pooledBytes);
  for (std::size_t i = 0; i < originals.size(); ++i) {
    ASSERT_TRUE(viewOf(kept[i]) == originals[i]) << "length " << originals[i].size();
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
