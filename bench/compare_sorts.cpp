// Checks that sortBySymbol leaves a generated table exactly as the literal exchange sort does:
// compare_sorts COUNT [SEED]. Prints "identical" and exits 0, or names the first entry that differs
// and exits 1.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"
#include "testing/exchange_sort.h"
#include "testing/holdings_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: compare_sorts COUNT [SEED]\n", stderr);
    return 2;
  }
  HoldingsTable fast;
  if (!loadGeneratedHoldings(generateHoldings(std::strtoll(argv[1], nullptr, 10),
                                              argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1),
                             fast)) {
    return 2;
  }
  std::vector<Text> symbols = fast.symbols;
  std::vector<Text> companyNames = fast.companyNames;
  std::vector<std::int32_t> shareCounts = fast.shareCounts;
  std::vector<double> sharePrices = fast.sharePrices;

  sortBySymbol(fast.holdingCount, fast.symbols.data(), fast.companyNames.data(),
               fast.shareCounts.data(), fast.sharePrices.data());
  exchangeSortBySymbol(fast.holdingCount, symbols.data(), companyNames.data(), shareCounts.data(),
                       sharePrices.data());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (!sameHandle(fast.symbols[i], symbols[i]) ||
        !sameHandle(fast.companyNames[i], companyNames[i]) ||
        fast.shareCounts[i] != shareCounts[i] || fast.sharePrices[i] != sharePrices[i]) {
      std::printf("entry %zu differs\n", i);
      return 1;
    }
  }
  std::printf("identical at %zu entries\n", symbols.size());
  return 0;
}
