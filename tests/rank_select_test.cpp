#include "holdings/rank_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Sizes on each side of a word of bits (64) and of a block (kBlockBits), and a few blocks.
struct SizeCase {
  std::string name;
  std::size_t size;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class RankSelectTest : public testing::TestWithParam<SizeCase> {};

// Takes every slot in a random order of ranks, each time checking the slot against a plain list
// of the free slots.
TEST_P(RankSelectTest, FreeSlotsAreTakenByRankAsFromAList) {
  const std::size_t size = GetParam().size;
  FreeSlots slots;
  reserveFreeSlots(slots, size);
  freeAll(slots, size);
  std::vector<std::size_t> model(size);
  for (std::size_t i = 0; i < size; ++i) model[i] = i;
  std::mt19937_64 random(size);
  while (!model.empty()) {
    const auto rank = static_cast<std::size_t>(random() % model.size());
    ASSERT_EQ(takeFree(slots, rank), model[rank]) << model.size() << " free, rank " << rank;
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(rank));
  }
}

// Inserts positions in a random order, checking after each the counts below and between a few
// positions, the ends included, against a plain vector of members.
TEST_P(RankSelectTest, APositionSetCountsAsAVectorOfMembers) {
  const std::size_t size = GetParam().size;
  PositionSet set = emptyPositionSet(size);
  std::vector<bool> model(size, false);
  std::vector<std::size_t> order(size);
  for (std::size_t i = 0; i < size; ++i) order[i] = i;
  std::mt19937_64 random(size + 1);
  std::shuffle(order.begin(), order.end(), random);
  const auto below = [&model](std::size_t position) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < position; ++i) count += model[i] ? 1 : 0;
    return count;
  };
  for (std::size_t k = 0; k < order.size(); ++k) {
    insertPosition(set, order[k]);
    model[order[k]] = true;
    if (k % 7 != 0 && k + 1 != order.size()) continue;
    for (const std::size_t position : {std::size_t{0}, size / 3, size - 1, size}) {
      ASSERT_EQ(countBelow(set, position), below(position)) << "below " << position;
    }
    const std::size_t from = static_cast<std::size_t>(random() % (size + 1));
    const std::size_t to = from + static_cast<std::size_t>(random() % (size + 1 - from));
    ASSERT_EQ(countBetween(set, from, to), below(to) - below(from)) << from << " to " << to;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RankSelectTest,
                         testing::Values(SizeCase{"one", 1}, SizeCase{"a_word_less_one", 63},
                                         SizeCase{"a_word", 64}, SizeCase{"a_word_and_one", 65},
                                         SizeCase{"a_block_less_one", kBlockBits - 1},
                                         SizeCase{"a_block", kBlockBits},
                                         SizeCase{"a_block_and_one", kBlockBits + 1},
                                         SizeCase{"several_blocks", 5 * kBlockBits + 17},
                                         SizeCase{"eight_blocks", 8 * kBlockBits},
                                         SizeCase{"eight_blocks_and_one", 8 * kBlockBits + 1}),
                         [](const testing::TestParamInfo<SizeCase>& c) { return c.param.name; });

// Every rank of a few words, against the bits counted one by one.
TEST(SelectBitTest, FindsTheSetBitWithThatManyBelowIt) {
  std::mt19937_64 random(3);
  std::vector<std::uint64_t> words = {1, ~std::uint64_t{0}, std::uint64_t{1} << 63,
                                      0x8000000000000001u, 0x00FF00FF00FF00FFu};
  for (int i = 0; i < 200; ++i) words.push_back(random() & random());
  for (const std::uint64_t word : words) {
    std::uint64_t rank = 0;
    for (unsigned bit = 0; bit < 64; ++bit) {
      if ((word >> bit & 1) == 0) continue;
      ASSERT_EQ(selectBit(word, rank), bit) << std::hex << word << " rank " << rank;
      ++rank;
    }
    ASSERT_EQ(bitCount(word), rank);
  }
}

// A Fenwick tree sums as a plain array of counts does.
TEST(FenwickTreeTest, SumsAsAnArrayOfCounts) {
  std::vector<std::uint32_t> tree(kBlockBits + 2, 0);
  std::vector<std::uint64_t> model(tree.size(), 0);
  std::mt19937_64 random(5);
  for (int step = 0; step < 3000; ++step) {
    const auto slot = static_cast<std::size_t>(1 + random() % (tree.size() - 1));
    incrementAt(tree, slot);
    ++model[slot];
    const auto upTo = static_cast<std::size_t>(random() % tree.size());
    std::uint64_t sum = 0;
    for (std::size_t s = 1; s <= upTo; ++s) sum += model[s];
    ASSERT_EQ(sumTo(tree, upTo), sum) << "up to " << upTo;
  }
}

}  // namespace
