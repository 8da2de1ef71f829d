#include "holdings/symbols.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "holdings/console_line.h"
#include "holdings/symbol_order.h"

namespace {

// The width of a symbol's field in the listing.
constexpr std::size_t kSymbolWidth = 5;

// Moves entry order[i] of `column` to index i. Gathering through a copy reads the old places in
// any order but writes the new ones in sequence, which keeps many reads in flight at once; walking
// the permutation's cycles in place would wait on every read in turn.
template <typename Value>
void gather(const std::vector<std::uint32_t>& order, Value column[]) {
  std::vector<Value> scratch(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) scratch[i] = column[order[i]];
  std::copy(scratch.begin(), scratch.end(), column);
}

}  // namespace

void sortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                  std::int32_t shareCounts[], double sharePrices[]) {
  if (holdingCount < 2) return;
  const std::vector<std::uint32_t> order =
      exchangeSortOrder(static_cast<std::size_t>(holdingCount), symbols);
  gather(order, symbols);
  gather(order, companyNames);
  gather(order, sharePrices);
  gather(order, shareCounts);
}

void listSymbols(std::ostream& output, std::int32_t holdingCount, const Text symbols[]) {
  output << "Available stocks: ";
  endConsoleLine(output);
  endConsoleLine(output);
  // Each row is put together first and written at once: the same bytes as writing every symbol
  // in a padded field of its own, without a stream call per symbol.
  std::string row;
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (i > 0 && i % 3 == 0) {
      output.write(row.data(), static_cast<std::streamsize>(row.size()));
      endConsoleLine(output);
      row.clear();
    }
    const std::string_view symbol = viewOf(symbols[i]);
    row.append(symbol);
    if (symbol.size() < kSymbolWidth) row.append(kSymbolWidth - symbol.size(), ' ');
  }
  output.write(row.data(), static_cast<std::streamsize>(row.size()));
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
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (viewOf(symbols[i]) == wanted) return i;
  }
  return -1;
}
