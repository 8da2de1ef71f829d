// libFuzzer target: arbitrary bytes as a holdings file, through the reader, the ordering, the
// listing and the report of every entry.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "console/report.h"
#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"

namespace {

// Enough for counts of a few thousand, so that the fuzzer explores files rather than memory.
constexpr std::uint64_t kMemoryBudget = std::uint64_t{1} << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  HoldingsTable table;
  std::int32_t holdingCount = 0;
  if (!loadHoldings(file, kMemoryBudget, table, holdingCount)) return 0;
  sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data());
  for (std::size_t i = 1; i < table.symbols.size(); ++i) {
    if (table.symbols[i - 1] > table.symbols[i]) __builtin_trap();
  }
  std::ostringstream output;
  listSymbols(output, table.holdingCount, table.symbols.data());
  for (std::size_t i = 0; i < table.symbols.size(); ++i) {
    writeHoldingReport(output, table.companyNames[i], table.shareCounts[i], table.sharePrices[i]);
  }
  return 0;
}
