/*
 * Checks sortBySymbol against a plain exchange sort whose result, including where equal symbols
 * land, counts as the right order. The checker copies the four arrays, orders the originals with
 * one sort and the copies with the other, then walks both in step to the first mismatch. The
 * caller's arrays stay as sortBySymbol left them.
 */
#include "testing/exchange_sort.h"

#include <cstring>
#include <utility>
#include <vector>

#include "holdings/symbols.h"

void exchangeSortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                          std::int32_t shareCounts[], double sharePrices[]) {
  for (std::int32_t i = 0; i < holdingCount - 1; ++i) {
    for (std::int32_t j = i + 1; j < holdingCount; ++j) {
      // Equal symbols are not swapped, yet they can still change order: B1, B2, A becomes A, B2,
      // B1 when B1 trades places with A.
      if (viewOf(symbols[i]).compare(viewOf(symbols[j])) > 0) {
        std::swap(symbols[i], symbols[j]);
        std::swap(companyNames[i], companyNames[j]);
        std::swap(shareCounts[i], shareCounts[j]);
        std::swap(sharePrices[i], sharePrices[j]);
      }
    }
  }
}

std::int64_t firstPlaceUnlikeTheExchangeSort(std::int32_t holdingCount, Text symbols[],
                                             Text companyNames[], std::int32_t shareCounts[],
                                             double sharePrices[]) {
  const auto count = static_cast<std::size_t>(holdingCount < 0 ? 0 : holdingCount);
  std::vector<Text> referenceSymbols(symbols, symbols + count);
  std::vector<Text> referenceNames(companyNames, companyNames + count);
  std::vector<std::int32_t> referenceShares(shareCounts, shareCounts + count);
  std::vector<double> referencePrices(sharePrices, sharePrices + count);
  sortBySymbol(holdingCount, symbols, companyNames, shareCounts, sharePrices);
  exchangeSortBySymbol(holdingCount, referenceSymbols.data(), referenceNames.data(),
                       referenceShares.data(), referencePrices.data());
  for (std::size_t i = 0; i < count; ++i) {
    // Comparing the price bytes tells 0.0 from -0.0 and lets a NaN match itself.
    if (!sameHandle(symbols[i], referenceSymbols[i]) ||
        !sameHandle(companyNames[i], referenceNames[i]) || shareCounts[i] != referenceShares[i] ||
        std::memcmp(&sharePrices[i], &referencePrices[i], sizeof(double)) != 0) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}
