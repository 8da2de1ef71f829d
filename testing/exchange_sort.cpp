#include "testing/exchange_sort.h"

#include <utility>

void exchangeSortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                          std::int32_t shareCounts[], double sharePrices[]) {
  for (std::int32_t i = 0; i < holdingCount - 1; ++i) {
    for (std::int32_t j = i + 1; j < holdingCount; ++j) {
      if (viewOf(symbols[i]).compare(viewOf(symbols[j])) > 0) {
        std::swap(symbols[i], symbols[j]);
        std::swap(companyNames[i], companyNames[j]);
        std::swap(shareCounts[i], shareCounts[j]);
        std::swap(sharePrices[i], sharePrices[j]);
      }
    }
  }
}
