// The sort that counts smaller predecessors, against a plain stable sort, plain counting and the
// order in which an exchange sort leaves each group of equal keys, worked out from those counts.

#include "holdings/key_sort.h"
#include "holdings/order_word.h"

#include "holdings/rank_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct KeySortCase {
  std::size_t count;
  int keyBits;
  // How many different keys the table draws from; 0 for any key of `keyBits` bits.
  std::uint64_t distinct;
  // Whether the count fits beside the key and the index: after a top digit of up to 12 bits, the
  // rest of the key, the index and the count share 64 bits. With 3,000 entries (12 index bits)
  // that is keys of up to 52 bits, with 100,000 (17 bits) of up to 42.
  bool packs = true;
};

std::string describe(const KeySortCase& c) {
  return std::to_string(c.count) + " keys of " + std::to_string(c.keyBits) + " bits, " +
         std::to_string(c.distinct) + " distinct";
}

void PrintTo(const KeySortCase& c, std::ostream* os) { *os << describe(c); }

class KeySortTest : public testing::TestWithParam<KeySortCase> {};

TEST_P(KeySortTest, SortsStablyAndCountsTheSmallerKeysBeforeEach) {
  const KeySortCase& c = GetParam();
  std::mt19937_64 random(c.count * 131 + static_cast<std::uint64_t>(c.keyBits));
  const std::uint64_t keyMask = c.keyBits == 0 ? 0 : ~std::uint64_t{0} >> (64 - c.keyBits);
  std::vector<std::uint64_t> choices;
  for (std::uint64_t i = 0; i < c.distinct; ++i) choices.push_back(random() & keyMask);
  std::vector<std::uint64_t> keys(c.count);
  for (std::uint64_t& key : keys) {
    key = choices.empty() ? random() & keyMask
                          : choices[static_cast<std::size_t>(random() % choices.size())];
  }

  const int indexBits = static_cast<int>(std::bit_width(c.count - 1));
  std::vector<std::uint64_t> words(c.count);
  for (std::size_t i = 0; i < c.count; ++i) words[i] = keys[i] << indexBits | i;
  ASSERT_EQ(countsFitBesideKeys(indexBits, c.keyBits), c.packs) << describe(c);
  if (!c.packs) return;
  // The buffer starts full of ones: the sort must not rely on what it holds.
  std::vector<std::uint64_t> buffer(c.count, ~std::uint64_t{0});
  SortedGroups groups{.indexBits = indexBits, .freeSlots = {}};
  reserveFreeSlots(groups.freeSlots, c.count);
  sortKeysCountingSmaller(cellsOf(words.data()), cellsOf(buffer.data()), c.count, indexBits,
                          c.keyBits, groups);

  std::vector<std::size_t> expected(c.count);
  std::iota(expected.begin(), expected.end(), std::size_t{0});
  std::stable_sort(expected.begin(), expected.end(),
                   [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  // The smaller keys before each entry, through a counter over the keys' ranks: how many keys
  // are smaller, which the first place of a key in the sorted order tells.
  std::vector<std::size_t> ranks(c.count);
  for (std::size_t k = 0; k < c.count; ++k) {
    const bool first = k == 0 || keys[expected[k]] != keys[expected[k - 1]];
    ranks[expected[k]] = first ? k : ranks[expected[k - 1]];
  }
  std::vector<std::uint32_t> tree(c.count + 1);
  std::vector<std::uint64_t> smallerBefore(c.count);
  for (std::size_t i = 0; i < c.count; ++i) {
    const std::size_t rank = ranks[i];
    for (std::size_t slot = rank; slot > 0; slot -= slot & (~slot + 1)) {
      smallerBefore[i] += tree[slot];
    }
    for (std::size_t slot = rank + 1; slot <= c.count; slot += slot & (~slot + 1)) ++tree[slot];
  }
  // Each group of equal keys as an exchange sort leaves it, from the stable order and the right
  // counts: the group's queue, followed in table order, takes each entry at its back, and every
  // entry with a smaller key moves its front to its back, the ones after its last entry too. A
  // count the sort got wrong moves some entry of its group.
  std::vector<std::uint64_t> arranged(c.count);
  for (std::size_t start = 0; start < c.count;) {
    std::size_t end = start + 1;
    while (end < c.count && keys[expected[end]] == keys[expected[start]]) ++end;
    std::vector<std::uint64_t> queue;
    std::uint64_t smallerSeen = 0;
    const auto rotate = [&queue](std::uint64_t moves) {
      if (queue.empty()) return;
      std::rotate(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(moves % queue.size()),
                  queue.end());
    };
    for (std::size_t k = start; k < end; ++k) {
      rotate(smallerBefore[expected[k]] - smallerSeen);
      smallerSeen = smallerBefore[expected[k]];
      queue.push_back(expected[k]);
    }
    // Exactly `start` entries have smaller keys.
    rotate(start - smallerSeen);
    std::copy(queue.begin(), queue.end(), arranged.begin() + static_cast<std::ptrdiff_t>(start));
    start = end;
  }

  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  for (std::size_t k = 0; k < c.count; ++k) {
    ASSERT_EQ(words[k] >> indexBits, keys[expected[k]]) << describe(c) << ", place " << k;
    ASSERT_EQ(words[k] & indexMask, arranged[k]) << describe(c) << ", place " << k;
  }
}

// Tables small enough to be finished by comparing pairs, and just too large; keys all equal, few
// and many distinct keys; top digits of 8 bits and of 9 to 12, and keys too wide to count beside;
// and tables of more than 2^16 entries, whose counts of smaller keys take more than 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Shapes, KeySortTest,
    testing::Values(KeySortCase{2, 0, 0}, KeySortCase{2, 1, 0}, KeySortCase{64, 20, 0},
                    KeySortCase{65, 20, 0}, KeySortCase{65, 20, 2}, KeySortCase{1000, 0, 0},
                    KeySortCase{3000, 8, 0}, KeySortCase{3000, 20, 50}, KeySortCase{3000, 30, 3},
                    KeySortCase{3000, 40, 0}, KeySortCase{3000, 40, 700}, KeySortCase{3000, 49, 0},
                    KeySortCase{3000, 52, 0}, KeySortCase{3000, 52, 40},
                    KeySortCase{3000, 53, 0, false}, KeySortCase{100000, 24, 0},
                    KeySortCase{100000, 34, 20000}, KeySortCase{100000, 42, 0},
                    KeySortCase{100000, 43, 0, false}, KeySortCase{200000, 8, 0}));

}  // namespace

namespace {

// A word made of two parts, and the parts that the layout must give back from it.
struct WordCase {
  int indexBits;
  std::uint64_t high;  // a key or a count
  std::uint64_t index;
};

void PrintTo(const WordCase& c, std::ostream* out) {
  *out << c.indexBits << " index bits, " << c.high << " above " << c.index;
}

class OrderWordTest : public testing::TestWithParam<WordCase> {};

// A keyed word gives back its key and its index at the largest of each that its index bits
// leave room for; a counted word, its count and its index up to 2^32 - 1 each.
TEST_P(OrderWordTest, EachLayoutGivesBackWhatItHolds) {
  const WordCase& c = GetParam();
  const std::uint64_t keyed = keyedWord(c.high, c.index, c.indexBits);
  EXPECT_EQ(keyOfWord(keyed, c.indexBits), c.high);
  EXPECT_EQ(indexOfWord(keyed, c.indexBits), c.index);
  if (c.indexBits == 32) {
    const std::uint64_t counted = countedWord(c.high, c.index);
    EXPECT_EQ(countOfCounted(counted), c.high);
    EXPECT_EQ(indexOfCounted(counted), c.index);
  }
}

constexpr std::uint64_t kWordOnes = ~std::uint64_t{0};

INSTANTIATE_TEST_SUITE_P(
    Limits, OrderWordTest,
    testing::Values(WordCase{1, kWordOnes >> 1, 1}, WordCase{1, 0, 0},
                    WordCase{20, kWordOnes >> 20, (std::uint64_t{1} << 20) - 1},
                    WordCase{32, 0xFFFFFFFFu, 0xFFFFFFFFu}, WordCase{32, 0xFFFFFFFFu, 0},
                    WordCase{32, 0, 0xFFFFFFFFu}, WordCase{32, 1, 0x80000000u},
                    WordCase{63, 1, kWordOnes >> 1}));

}  // namespace
