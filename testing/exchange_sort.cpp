/*
 * Checks sortBySymbol against a plain reference sort. exchangeSortOrder sorts the symbols as
 * strings and records where each entry came from, and applyOrder carries that order over to four
 * parallel columns. firstPlaceUnlikeTheExchangeSort lets sortBySymbol reorder the caller's arrays,
 * reorders its own copies by the reference, and compares the two.
 */
#include "testing/exchange_sort.h"

#include <cstring>
#include <numeric>
#include <utility>

#include "holdings/symbols.h"

std::vector<std::size_t> exchangeSortOrder(std::vector<std::string> symbols) {
  std::vector<std::size_t> order(symbols.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Written as i + 1 < size because size() - 1 would wrap round for an empty table.
  for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
    for (std::size_t j = i + 1; j < symbols.size(); ++j) {
      // std::string compares its bytes as unsigned char, a proper prefix first.
      if (symbols[i].compare(symbols[j]) > 0) {
        // Place i now holds the smaller symbol, and the later comparisons in this pass use it.
        // Equal symbols are not swapped with each other, yet the sort is not stable: B, B, A ends
        // with the order 2, 1, 0, the two Bs reversed.
        std::swap(symbols[i], symbols[j]);
        std::swap(order[i], order[j]);
      }
    }
  }
  return order;
}

void applyOrder(const std::vector<std::size_t>& order, Text symbols[], Text companyNames[],
                std::int32_t shareCounts[], double sharePrices[]) {
  // The columns are read from copies, because writing place k in place would overwrite an entry
  // that a later place may still need. With order 2, 1, 0, place 2 needs the old entry 0 after
  // place 0 has been written.
  const std::vector<Text> oldSymbols(symbols, symbols + order.size());
  const std::vector<Text> oldNames(companyNames, companyNames + order.size());
  const std::vector<std::int32_t> oldShares(shareCounts, shareCounts + order.size());
  const std::vector<double> oldPrices(sharePrices, sharePrices + order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    symbols[k] = oldSymbols[order[k]];
    companyNames[k] = oldNames[order[k]];
    shareCounts[k] = oldShares[order[k]];
    sharePrices[k] = oldPrices[order[k]];
  }
}

std::int64_t firstPlaceUnlikeTheExchangeSort(std::int32_t holdingCount, Text symbols[],
                                             Text companyNames[], std::int32_t shareCounts[],
                                             double sharePrices[],
                                             const std::vector<std::string>& symbolBytes) {
  const auto count = static_cast<std::size_t>(holdingCount < 0 ? 0 : holdingCount);
  // Copied before sortBySymbol runs, because the reference order refers to places in the unsorted
  // table.
  std::vector<Text> referenceSymbols(symbols, symbols + count);
  std::vector<Text> referenceNames(companyNames, companyNames + count);
  std::vector<std::int32_t> referenceShares(shareCounts, shareCounts + count);
  std::vector<double> referencePrices(sharePrices, sharePrices + count);
  sortBySymbol(holdingCount, symbols, companyNames, shareCounts, sharePrices);
  const std::vector<std::size_t> order = exchangeSortOrder(symbolBytes);
  // A symbolBytes of another length cannot describe this table, so it is reported as a difference
  // at place 0.
  if (order.size() != count) return 0;
  applyOrder(order, referenceSymbols.data(), referenceNames.data(), referenceShares.data(),
             referencePrices.data());
  // Comparing bytes tells 0.0 from -0.0 and lets a NaN match the same NaN, neither of which ==
  // would do.
  for (std::size_t i = 0; i < count; ++i) {
    // Handles and prices compared as the bytes they are.
    if (std::memcmp(&symbols[i], &referenceSymbols[i], sizeof(Text)) != 0 ||
        std::memcmp(&companyNames[i], &referenceNames[i], sizeof(Text)) != 0 ||
        shareCounts[i] != referenceShares[i] ||
        std::memcmp(&sharePrices[i], &referencePrices[i], sizeof(double)) != 0) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}
