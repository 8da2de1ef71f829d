// A whole run with the literal exchange sort, for comparison with holding-value at sizes it can
// finish: exchange_run FILE reads the holdings file, orders it by exchanging entries, and lists
// its symbols to standard output as holding-value does, flushing every line.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "holdings/holdings_table.h"
#include "holdings/symbols.h"
#include "testing/exchange_sort.h"
#include "testing/holdings_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: exchange_run FILE\n", stderr);
    return 2;
  }
  HoldingsTable table;
  if (!loadAndClose(std::fopen(argv[1], "r"), table)) return 1;
  std::vector<std::string> symbolBytes;
  for (const Text& symbol : table.symbols) symbolBytes.emplace_back(viewOf(symbol));
  applyOrder(exchangeSortOrder(symbolBytes), table.symbols.data(), table.companyNames.data(),
             table.shareCounts.data(), table.sharePrices.data());
  std::ios::sync_with_stdio(false);
  listSymbols(std::cout, table.holdingCount, table.symbols.data());
  std::cout << std::endl;
  return std::cout ? 0 : 1;
}
