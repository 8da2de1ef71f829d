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
  std::vector<std::string> symbolBytes;
  for (const Text& symbol : fast.symbols) symbolBytes.emplace_back(viewOf(symbol));
  const std::int64_t differs = firstPlaceUnlikeTheExchangeSort(
      fast.holdingCount, fast.symbols.data(), fast.companyNames.data(), fast.shareCounts.data(),
      fast.sharePrices.data(), symbolBytes);
  if (differs >= 0) {
    std::printf("entry %lld differs\n", static_cast<long long>(differs));
    return 1;
  }
  std::printf("identical at %zu entries\n", fast.symbols.size());
  return 0;
}
