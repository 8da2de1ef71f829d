#include "holdings/symbols.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "holdings/console_line.h"
#include "holdings/symbol_order.h"

namespace {

// The width of a symbol's field in the listing.
constexpr std::size_t kSymbolWidth = 5;

// A column's value as the bits of a scratch word, and back.
std::uint64_t bitsOf(Text text) { return text.word; }
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint64_t bitsOf(std::int32_t value) { return static_cast<std::uint32_t>(value); }
void setBits(Text& text, std::uint64_t bits) { text.word = bits; }
void setBits(double& value, std::uint64_t bits) { value = std::bit_cast<double>(bits); }
void setBits(std::int32_t& value, std::uint64_t bits) {
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// Moves entry order[i] of `column` to index i, through `scratch`, which has room for the order's
// size. Gathering through a copy reads the old places in any order but writes the new ones in
// sequence, which keeps many reads in flight at once; walking the permutation's cycles in place
// would wait on every read in turn. The ordering's own scratch serves every column, so that no
// memory is touched for the first time here.
template <typename Value>
void gather(const std::vector<std::uint64_t>& order, Value column[],
            std::vector<std::uint64_t>& scratch) {
  for (std::size_t i = 0; i < order.size(); ++i) scratch[i] = bitsOf(column[order[i]]);
  for (std::size_t i = 0; i < order.size(); ++i) setBits(column[i], scratch[i]);
}

}  // namespace

void sortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                  std::int32_t shareCounts[], double sharePrices[]) {
  if (holdingCount < 2) return;
  std::vector<std::uint64_t> scratch;
  const std::vector<std::uint64_t> order =
      exchangeSortOrder(static_cast<std::size_t>(holdingCount), symbols, scratch);
  gather(order, symbols, scratch);
  gather(order, companyNames, scratch);
  gather(order, sharePrices, scratch);
  gather(order, shareCounts, scratch);
}

void listSymbols(std::ostream& output, std::int32_t holdingCount, const Text symbols[]) {
  output << "Available stocks: ";
  endConsoleLine(output);
  endConsoleLine(output);
  // Rows are put together a batch at a time, each with its line end, and then written and flushed
  // one by one: the same bytes and the same flushes as writing every symbol in a padded field of
  // its own. Looking up a batch's symbols together lets their reads from memory overlap, where one
  // row at a time, between two writes, would wait for each in turn.
  constexpr std::int32_t kRowsPerBatch = 256;
  const std::int32_t rows = (holdingCount + 2) / 3;
  std::string batch;
  std::vector<std::size_t> rowEnds;
  for (std::int32_t firstRow = 0; firstRow < rows; firstRow += kRowsPerBatch) {
    const std::int32_t lastRow = std::min(rows, firstRow + kRowsPerBatch);
    batch.clear();
    rowEnds.clear();
    // A first touch of each symbol, in a loop that does nothing else, so that the reads overlap.
    const std::int32_t first = 3 * firstRow;
    const std::int32_t last = std::min(holdingCount, 3 * lastRow);
    unsigned touched = 0;
    for (std::int32_t i = first; i < last; ++i) {
      touched += static_cast<unsigned>(viewOf(symbols[i]).size());
    }
    batch.reserve(touched + static_cast<unsigned>(lastRow - firstRow) * (3 * kSymbolWidth + 1));
    for (std::int32_t row = firstRow; row < lastRow; ++row) {
      for (std::int32_t i = 3 * row; i < std::min(holdingCount, 3 * row + 3); ++i) {
        const std::string_view symbol = viewOf(symbols[i]);
        batch.append(symbol);
        if (symbol.size() < kSymbolWidth) batch.append(kSymbolWidth - symbol.size(), ' ');
      }
      // The last row of the listing is left without its line end.
      if (row + 1 < rows) batch.push_back('\n');
      rowEnds.push_back(batch.size());
    }
    std::size_t rowStart = 0;
    for (std::size_t r = 0; r < rowEnds.size(); ++r) {
      output.write(batch.data() + rowStart, static_cast<std::streamsize>(rowEnds[r] - rowStart));
      if (firstRow + static_cast<std::int32_t>(r) + 1 < rows) output.flush();
      rowStart = rowEnds[r];
    }
  }
}

std::int32_t findSymbol(std::istream& input, std::ostream& output, std::int32_t holdingCount,
                        const Text symbols[]) {
  output << "Enter the symbol: ";
  std::size_t longest = 0;
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    longest = std::max(longest, viewOf(symbols[i]).size());
  }
  // A line longer than every symbol equals none of them, however much longer it is.
  const std::string wanted = readConsoleLine(input, output, longest + 1);
  if (wanted.size() <= kInlineTextLength) {
    // A short symbol is held in its Text, so one comparison of eight bytes tells equal ones, and
    // the search reads nothing but the column.
    const Text target = inlineText(wanted);
    for (std::int32_t i = 0; i < holdingCount; ++i) {
      if (symbols[i].word == target.word) return i;
    }
    return -1;
  }
  // The first eight stored bytes of a pooled symbol (its length, then its first bytes) are
  // compared with those the wanted one would have in a single step, which keeps the loop free of
  // branches that go either way, so that many symbols are read from memory at once. Only when they
  // agree is the rest compared.
  const std::uint64_t head = pooledHeadOf(wanted);
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (isInline(symbols[i]) || symbols[i].word == 0) continue;
    std::uint64_t first = 0;
    std::memcpy(&first, storedOf(symbols[i]), sizeof(first));
    if (first == head && viewOf(symbols[i]) == wanted) return i;
  }
  return -1;
}
