// Checks the memory budget's arithmetic against what the program really allocates: every
// allocation of this test program is counted, and the most held at once while a table is
// created, filled and ordered must stay within what was taken from the budget for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"
#include "testing/holdings_generator.h"

namespace {

std::uint64_t heldBytes = 0;
std::uint64_t mostHeldBytes = 0;

// Each block carries its size in front of it, at the alignment that new must give.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  heldBytes += size;
  if (heldBytes > mostHeldBytes) mostHeldBytes = heldBytes;
  return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  heldBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

// What the bookkeeping of the text pools' and the reader's own vectors may add beside the blocks
// they hold, which the budget does not count.
constexpr std::uint64_t kSlack = std::uint64_t{64} << 10;

// What the listing may take, whatever the symbols.
constexpr std::uint64_t kListingBytes = std::uint64_t{64} << 10;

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

struct BudgetCase {
  std::string name;
  std::string holdings;
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

// A holdings file of `count` records whose symbols `symbolOf` gives.
template <typename SymbolOf>
std::string holdingsOf(int count, SymbolOf symbolOf) {
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) text.append(symbolOf(i)).append(" Some Company# 10 2.5\n");
  return text;
}

class BudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetTest, APeakWithinWhatTheBudgetWasCharged) {
  std::FILE* stream = temporaryFileOf(GetParam().holdings);
  ASSERT_NE(stream, nullptr);
  // A typed line longer than every symbol, made before anything is counted.
  FixedInput typing(std::string(200'000, 'Z') + "\n");
  std::istream input(&typing);
  NullOutput sink;
  std::ostream output(&sink);
  output << "warm" << 1 << std::flush;
  const std::uint64_t heldBefore = heldBytes;
  mostHeldBytes = heldBytes;
  const std::uint64_t budget = std::uint64_t{1} << 40;
  std::uint64_t memoryLeft = budget;
  std::uint64_t tableBytes = 0;
  {
    HoldingsFile file;
    file.stream = stream;
    HoldingsTable table;
    const std::int32_t count = readCountLine(file, memoryLeft);
    ASSERT_EQ(createHoldingsTable(count, memoryLeft, table), TableResult::created);
    ASSERT_EQ(readHoldings(file, count, table.symbols.data(), table.companyNames.data(),
                           table.shareCounts.data(), table.sharePrices.data(), table.symbolText,
                           table.nameText, memoryLeft),
              ReadResult::read);
    sortBySymbol(count, table.symbols.data(), table.companyNames.data(), table.shareCounts.data(),
                 table.sharePrices.data());
    tableBytes = holdingsTableBytes(count);

    // The listing takes a bounded batch, and the search the part of the typed line that could
    // equal a symbol, however long the line is.
    const std::uint64_t heldBeforeSearch = heldBytes;
    mostHeldBytes = heldBytes;
    listSymbols(output, count, table.symbols.data());
    EXPECT_EQ(findSymbol(input, output, count, table.symbols.data()), -1);
    EXPECT_LE(mostHeldBytes - heldBeforeSearch,
              searchLineBytes(count, table.symbols.data()) + kListingBytes);
    mostHeldBytes = std::max(mostHeldBytes, heldBeforeSearch);
  }
  std::fclose(stream);
  const std::uint64_t charged = budget - memoryLeft;
  const std::uint64_t mostHeld = mostHeldBytes - heldBefore;
  EXPECT_LE(mostHeld, charged + kSlack)
      << "table and ordering " << tableBytes << ", texts and lines " << charged - tableBytes;
  EXPECT_EQ(heldBytes, heldBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BudgetTest,
    testing::Values(
        BudgetCase{"generated", generateHoldings(300'000, 3)},
        BudgetCase{"one_symbol", holdingsOf(300'000, [](int) { return std::string("SAME"); })},
        BudgetCase{"two_symbols_alternating",
                   holdingsOf(300'000, [](int i) { return std::string(i % 2 == 0 ? "B" : "A"); })},
        BudgetCase{"long_symbols", holdingsOf(3'000,
                                              [](int i) {
                                                return std::string(i % 100 == 0 ? 100'000 : 4,
                                                                   static_cast<char>('A' + i % 26));
                                              })},
        // Too varied for their keys to pack with the entries' indices.
        BudgetCase{"varied_long_symbols", holdingsOf(300'000,
                                                     [](int i) {
                                                       std::string symbol(9, 'a');
                                                       std::uint32_t x =
                                                           static_cast<std::uint32_t>(i) *
                                                           2654435761u;
                                                       for (char& c : symbol) {
                                                         x = x * 1103515245u + 12345u;
                                                         c = static_cast<char>(33 + (x >> 16) % 90);
                                                       }
                                                       return symbol;
                                                     })}),
    [](const testing::TestParamInfo<BudgetCase>& c) { return c.param.name; });

}  // namespace
