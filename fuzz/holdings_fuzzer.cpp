// libFuzzer target: arbitrary bytes as a holdings file, through the reader, the ordering, the
// listing and the report of every entry. The ordering must leave the table exactly as the literal
// exchange sort does.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/report.h"
#include "holdings/holdings_table.h"
#include "holdings/memory_budget.h"
#include "holdings/symbols.h"
#include "testing/exchange_sort.h"
#include "testing/holdings_generator.h"

namespace {

// Enough for texts beyond the size that gets a pool block of its own (256 KiB) and the read
// buffer that holds their lines, while the fuzzer still explores files rather than memory.
constexpr std::uint64_t kMemoryBudget = std::uint64_t{4} << 20;

// Larger tables are ordered but not compared with the literal exchange sort, which would take
// too long for them.
constexpr std::int32_t kLargestCompared = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file, as the program reads: the stream has a descriptor.
  std::FILE* const stream = temporaryFileOf(std::string(reinterpret_cast<const char*>(data), size));
  if (stream == nullptr) __builtin_trap();
  HoldingsTable table;
  startMemoryBudget(kMemoryBudget);
  const bool loaded = loadAndClose(stream, table);
  startMemoryBudget(kUnlimitedMemory);
  if (!loaded) return 0;

  if (table.holdingCount > kLargestCompared) {
    sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
                 table.shareCounts.data(), table.sharePrices.data());
    return 0;
  }
  // The symbols' bytes as the reader kept them, for the exchange sort to order by.
  std::vector<std::string> symbolBytes;
  for (const Text& symbol : table.symbols) symbolBytes.emplace_back(viewOf(symbol));
  if (firstPlaceUnlikeTheExchangeSort(table.holdingCount, table.symbols.data(),
                                      table.companyNames.data(), table.shareCounts.data(),
                                      table.sharePrices.data(), symbolBytes) >= 0) {
    __builtin_trap();
  }

  std::ostringstream output;
  listSymbols(output, table.holdingCount, table.symbols.data());
  for (std::size_t i = 0; i < table.symbols.size(); ++i) {
    writeHoldingReport(output, viewOf(table.companyNames[i]), table.shareCounts[i],
                       table.sharePrices[i]);
  }
  return 0;
}
