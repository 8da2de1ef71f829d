#include "holdings/memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"
#include "testing/holdings_generator.h"
#include "testing/memory_budget_scope.h"

namespace {

// The allocation functions are called themselves: a new-expression whose memory is never looked
// at may be left out by the compiler, and so never charged.
TEST(MemoryBudgetTest, ChargesTheBytesAskedForAndGivesThemBackWhenFreed) {
  const MemoryBudgetScope budget(1000);
  void* block = ::operator new(600);
  EXPECT_EQ(memoryLeft(), 400u);
  ::operator delete(block);
  EXPECT_EQ(memoryLeft(), 1000u);
  EXPECT_EQ(memoryPeak(), 600u);
  // The peak is what was held at once, not what was taken in all.
  ::operator delete[](::operator new[](500));
  EXPECT_EQ(memoryPeak(), 600u);
}

// Checked once the budget has room again, since a failed check needs memory of its own.
TEST(MemoryBudgetTest, TakesTheWholeBudgetAndRefusesOneByteMore) {
  bool threw = false;
  void* refused = nullptr;
  std::uint64_t leftWhenFull = 1;
  {
    const MemoryBudgetScope budget(1000);
    void* const whole = ::operator new(1000);
    leftWhenFull = memoryLeft();
    try {
      ::operator delete(::operator new(1));
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    refused = ::operator new(1, std::nothrow);
    ::operator delete(whole);
  }
  EXPECT_EQ(leftWhenFull, 0u);
  EXPECT_TRUE(threw);
  EXPECT_EQ(refused, nullptr);
}

// Every form of operator new that the budget replaces charges it: a throwing form throws where
// it refuses and a nothrow form returns null, an aligned form gives the alignment asked for, and
// every form's block is given back.
TEST(MemoryBudgetTest, EveryFormChargesTheBudgetAndRefusesAsItsFormDoes) {
  const MemoryBudgetScope budget(4096);
  const std::align_val_t wide{256};
  void* const plain = ::operator new[](100);
  void* const plainNothrow = ::operator new[](100, std::nothrow);
  void* const scalarNothrow = ::operator new(100, std::nothrow);
  void* const aligned = ::operator new(100, wide);
  void* const alignedArray = ::operator new[](100, wide);
  void* const alignedNothrow = ::operator new(100, wide, std::nothrow);
  void* const alignedArrayNothrow = ::operator new[](100, wide, std::nothrow);
  const std::uint64_t left = memoryLeft();
  bool allAligned = true;
  for (void* const block : {aligned, alignedArray, alignedNothrow, alignedArrayNothrow}) {
    allAligned = allAligned && reinterpret_cast<std::uintptr_t>(block) % 256 == 0;
  }
  void* const refusedArray = ::operator new[](8192, std::nothrow);
  void* const refusedAligned = ::operator new(8192, wide, std::nothrow);
  void* const refusedAlignedArray = ::operator new[](8192, wide, std::nothrow);
  bool arrayThrew = false;
  bool alignedArrayThrew = false;
  try {
    ::operator delete[](::operator new[](8192));
  } catch (const std::bad_alloc&) {
    arrayThrew = true;
  }
  try {
    ::operator delete[](::operator new[](8192, wide), wide);
  } catch (const std::bad_alloc&) {
    alignedArrayThrew = true;
  }
  ::operator delete[](plain);
  ::operator delete[](plainNothrow, std::nothrow);
  ::operator delete(scalarNothrow, std::nothrow);
  ::operator delete(aligned, wide);
  ::operator delete[](alignedArray, wide);
  ::operator delete(alignedNothrow, wide, std::nothrow);
  ::operator delete[](alignedArrayNothrow, wide, std::nothrow);
  const std::uint64_t given = memoryLeft();
  EXPECT_EQ(left, 4096u - 7 * 100);
  EXPECT_TRUE(plainNothrow != nullptr);
  EXPECT_TRUE(scalarNothrow != nullptr);
  EXPECT_TRUE(allAligned);
  EXPECT_EQ(refusedArray, nullptr);
  EXPECT_EQ(refusedAligned, nullptr);
  EXPECT_EQ(refusedAlignedArray, nullptr);
  EXPECT_TRUE(arrayThrew);
  EXPECT_TRUE(alignedArrayThrew);
  EXPECT_EQ(given, 4096u);
}

TEST(MemoryBudgetTest, ABlockAsLargeAsTheAddressSpaceIsRefused) {
  const MemoryBudgetScope budget(kUnlimitedMemory);
  // Through a variable, so that the compiler does not see the size coming.
  volatile std::size_t huge = SIZE_MAX - 8;
  EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
  EXPECT_EQ(memoryPeak(), 0u);
}

TEST(MemoryBudgetTest, OverAlignedBlocksAreAlignedAndCharged) {
  const MemoryBudgetScope budget(1000);
  void* const wide = ::operator new (512, std::align_val_t{256});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 256, 0u);
  EXPECT_EQ(memoryLeft(), 1000u - 512);
  EXPECT_THROW(
      ::operator delete (::operator new (512, std::align_val_t{256}), std::align_val_t{256}),
      std::bad_alloc);
  ::operator delete (wide, std::align_val_t{256});
  EXPECT_EQ(memoryLeft(), 1000u);
}

TEST(MemoryBudgetTest, ABudgetStartsFromWhatIsHeldWhenItStarts) {
  void* const before = ::operator new(5000);
  const MemoryBudgetScope budget(100);
  EXPECT_EQ(memoryLeft(), 100u);
  // Giving back what was held before makes no room beyond the budget.
  ::operator delete(before);
  EXPECT_EQ(memoryLeft(), 100u);
  void* const block = ::operator new(100);
  EXPECT_EQ(memoryLeft(), 0u);
  ::operator delete(block);
}

// Shrinking a block held before a budget started, as giving it back does, makes no room beyond
// the budget.
TEST(MemoryBudgetTest, ShrinkingWhatWasHeldBeforeMakesNoRoom) {
  void* const before = allocateBudgeted(5000, alignof(std::max_align_t));
  ASSERT_NE(before, nullptr);
  void* shrunk = nullptr;
  {
    const MemoryBudgetScope budget(100);
    shrunk = resizeBudgeted(before, 10);
    EXPECT_NE(shrunk, nullptr);
    EXPECT_EQ(memoryLeft(), 100u);
  }
  freeBudgeted(shrunk != nullptr ? shrunk : before);
}

// A budget without a limit says so, whatever the run holds.
TEST(MemoryBudgetTest, ABudgetWithoutALimitLeavesNoLimit) {
  const MemoryBudgetScope budget(kUnlimitedMemory);
  void* const block = ::operator new(600);
  EXPECT_EQ(memoryLeft(), kUnlimitedMemory);
  ::operator delete(block);
}

// Takes whatever is written, without keeping it.
class NullOutput : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize size) override { return size; }
};

// Gives the bytes of a string made beforehand, so that typing allocates nothing.
class FixedInput : public std::streambuf {
 public:
  explicit FixedInput(std::string bytes) : bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 private:
  std::string bytes_;
};

struct TableCase {
  std::string name;
  std::string holdings;
  std::size_t longestSymbol;
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

// A holdings file of `count` records whose symbols `symbolOf` gives.
template <typename SymbolOf>
std::string holdingsOf(int count, SymbolOf symbolOf) {
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) text.append(symbolOf(i)).append(" Some Company# 10 2.5\n");
  return text;
}

class TableMemoryTest : public testing::TestWithParam<TableCase> {};

// A whole run's memory goes back when its table does, and the listing and the search take a
// bounded room whatever the typed line: the listing 256 rows of up to three 64-byte symbols and a
// line end, with the 8 bytes that a short symbol's field may be written past its row; the search
// room for what is typed, up to one byte more than the longest symbol, taken as it is typed (so
// held twice, at most, while it grows), and nothing for a short line, however long the symbols.
TEST_P(TableMemoryTest, TheListingAndTheSearchTakeABoundedRoomAndAllIsGivenBack) {
  std::FILE* stream = temporaryFileOf(GetParam().holdings);
  ASSERT_NE(stream, nullptr);
  FixedInput typing(std::string(400'000, 'Z') + "\n?\n");
  std::istream input(&typing);
  NullOutput sink;
  std::ostream output(&sink);
  output << "warm" << 1 << std::flush;
  const MemoryBudgetScope budget(std::uint64_t{1} << 40);
  {
    HoldingsTable table;
    ASSERT_TRUE(loadAndClose(stream, table));
    sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
                 table.shareCounts.data(), table.sharePrices.data());
    // From here on the budget counts what the listing and the search take beside the table.
    startMemoryBudget(std::uint64_t{1} << 40);
    listSymbols(output, table.holdingCount, table.symbols.data());
    // What the listing promises to take at most.
    EXPECT_LE(memoryPeak(), 50'000u);
    const std::uint64_t kept = GetParam().longestSymbol + 1;
    startMemoryBudget(std::uint64_t{1} << 40);
    EXPECT_EQ(findSymbol(input, output, table.holdingCount, table.symbols.data()), -1);
    // A string holds a few bytes in itself.
    if (kept > std::string().capacity()) {
      EXPECT_GE(memoryPeak(), kept);
    }
    // The allocator may round each room up to a multiple of 16, with its ending NUL.
    EXPECT_LE(memoryPeak(), 2 * kept + 32);
    startMemoryBudget(std::uint64_t{1} << 40);
    EXPECT_EQ(findSymbol(input, output, table.holdingCount, table.symbols.data()), -1);
    EXPECT_EQ(memoryPeak(), 0u);
  }
  EXPECT_EQ(memoryLeft(), std::uint64_t{1} << 40);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableMemoryTest,
    testing::Values(TableCase{"generated", generateHoldings(30'000, 3), 5},
                    TableCase{"one_symbol",
                              holdingsOf(30'000, [](int) { return std::string("SAME"); }), 4},
                    TableCase{"long_symbols",
                              holdingsOf(3'000,
                                         [](int i) {
                                           return std::string(i % 100 == 0 ? 100'000 : 4,
                                                              static_cast<char>('A' + i % 26));
                                         }),
                              100'000},
                    // Symbols long enough for blocks of their own, which go back with the table.
                    TableCase{"symbols_in_blocks_of_their_own",
                              holdingsOf(30,
                                         [](int i) {
                                           return std::string(i % 10 == 0 ? 300'000 : 4,
                                                              static_cast<char>('A' + i % 26));
                                         }),
                              300'000}),
    [](const testing::TestParamInfo<TableCase>& c) { return c.param.name; });

}  // namespace

namespace {

// A block grows into exactly what is left and not a byte more, a refused growth leaves it as it
// was, a shrunk one gives the difference back, and freeing null gives nothing back.
TEST(MemoryBudgetTest, AResizeTakesWhatIsLeftExactlyAndNoMore) {
  const MemoryBudgetScope budget(1000);
  void* const block = allocateBudgeted(100, alignof(std::max_align_t));
  ASSERT_NE(block, nullptr);
  std::memset(block, 'b', 100);
  EXPECT_EQ(resizeBudgeted(block, 1001), nullptr);
  EXPECT_EQ(memoryLeft(), 900u);
  void* const grown = resizeBudgeted(block, 1000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(memoryLeft(), 0u);
  EXPECT_EQ(memoryPeak(), 1000u);
  // Compared in place: with nothing left, a string for it could not be had.
  const bool kept = std::all_of(static_cast<const char*>(grown),
                                static_cast<const char*>(grown) + 100, [](char c) { return c == 'b'; });
  EXPECT_TRUE(kept);
  void* const shrunk = resizeBudgeted(grown, 10);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(memoryLeft(), 990u);
  freeBudgeted(shrunk);
  freeBudgeted(nullptr);
  EXPECT_EQ(memoryLeft(), 1000u);
  EXPECT_EQ(memoryPeak(), 1000u);
}

}  // namespace

namespace {

// Every byte that reading a table took goes back with it, the blocks of texts long enough for
// blocks of their own included: texts that keep their line's buffer, and the shorter of two long
// texts in one line, which is copied.
TEST(MemoryBudgetTest, ATableGivesBackAllThatReadingItTook) {
  std::string holdings = "4\n";
  for (const char c : {'A', 'B'}) holdings += std::string(300'000, c) + " Name# 1 2\n";
  holdings += std::string(300'000, 'C') + " " + std::string(280'000, 'n') + "# 3 4\nD Dee# 5 6\n";
  std::FILE* stream = temporaryFileOf(holdings);
  ASSERT_NE(stream, nullptr);
  const MemoryBudgetScope budget(std::uint64_t{1} << 40);
  {
    HoldingsTable table;
    ASSERT_TRUE(loadAndClose(stream, table));
    ASSERT_EQ(table.holdingCount, 4);
    EXPECT_LT(memoryLeft(), (std::uint64_t{1} << 40) - 1'100'000);
  }
  EXPECT_EQ(memoryLeft(), std::uint64_t{1} << 40);
}

}  // namespace
