// Times reading, ordering and listing a generated holdings table at 10^3 to 10^6 entries, the
// ordering against the literal exchange sort it must match, and two floors: making an empty table
// of a million entries, and the listing's writes alone.

#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"
#include "testing/exchange_sort.h"
#include "testing/holdings_generator.h"

namespace {

// Generated files, made once per size.
const std::string& holdingsFile(std::int64_t count) {
  static std::vector<std::pair<std::int64_t, std::string>> made;
  for (const auto& [size, text] : made) {
    if (size == count) return text;
  }
  made.emplace_back(count, generateHoldings(count, 1));
  return made.back().second;
}

// Reads from a file in the page cache, as a run of the program mostly does.
// The same file with CRLF line ends, as one saved on Windows is read elsewhere: every price
// word then ends with a CR.
const std::string& crlfHoldingsFile(std::int64_t count) {
  static std::vector<std::pair<std::int64_t, std::string>> made;
  for (const auto& [size, text] : made) {
    if (size == count) return text;
  }
  std::string crlf;
  for (const char c : holdingsFile(count)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  made.emplace_back(count, std::move(crlf));
  return made.back().second;
}

void readHoldingsFile(benchmark::State& state, const std::string& text) {
  std::FILE* stream = temporaryFileOf(text);
  if (stream == nullptr) {
    state.SkipWithError("no temporary file");
    return;
  }
  for (auto _ : state) {
    std::rewind(stream);
    HoldingsFile file = holdingsFileOn(stream);
    HoldingsTable table;
    createHoldingsTable(readCountLine(file), table);
    readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
                 table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
                 table.namePool);
    benchmark::DoNotOptimize(table.symbols.data());
  }
  std::fclose(stream);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReadHoldings(benchmark::State& state) {
  readHoldingsFile(state, holdingsFile(state.range(0)));
}

void BM_ReadHoldingsCrlf(benchmark::State& state) {
  readHoldingsFile(state, crlfHoldingsFile(state.range(0)));
}

// The part of reading that no parsing can save: making a table's columns, whose memory a new
// process touches for the first time. glibc's allocator would keep the memory of earlier tables
// and give it back already touched; before each table the free memory is given back to the
// system, and large blocks are taken from it afresh, so that every table gets fresh pages, as a
// run does.
void BM_CreateTable(benchmark::State& state) {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
  for (auto _ : state) {
#ifdef __GLIBC__
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
#endif
    HoldingsTable table;
    createHoldingsTable(static_cast<std::int32_t>(state.range(0)), table);
    benchmark::DoNotOptimize(table.symbols.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

using SortFunction = void (*)(std::int32_t, Text[], Text[], std::int32_t[], double[]);

// Times `sort` on fresh copies of a table's arrays.
void timeOrdering(benchmark::State& state, const HoldingsTable& original, SortFunction sort) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Text> symbols = original.symbols;
    std::vector<Text> companyNames = original.companyNames;
    std::vector<std::int32_t> shareCounts = original.shareCounts;
    std::vector<double> sharePrices = original.sharePrices;
    state.ResumeTiming();
    sort(original.holdingCount, symbols.data(), companyNames.data(), shareCounts.data(),
         sharePrices.data());
    benchmark::DoNotOptimize(symbols.data());
  }
  state.SetItemsProcessed(state.iterations() * original.holdingCount);
}

void timeGeneratedOrdering(benchmark::State& state, SortFunction sort) {
  HoldingsTable table;
  if (!loadGeneratedHoldings(holdingsFile(state.range(0)), table)) {
    state.SkipWithError("no temporary file");
    return;
  }
  timeOrdering(state, table, sort);
}

void BM_SortBySymbol(benchmark::State& state) { timeGeneratedOrdering(state, sortBySymbol); }

// The literal exchange sort on the symbols' bytes, and the moves of the four arrays it gives.
void exchangeSortTable(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                       std::int32_t shareCounts[], double sharePrices[]) {
  std::vector<std::string> symbolBytes;
  for (std::int32_t i = 0; i < holdingCount; ++i) symbolBytes.emplace_back(viewOf(symbols[i]));
  applyOrder(exchangeSortOrder(symbolBytes), symbols, companyNames, shareCounts, sharePrices);
}

void BM_ExchangeSortBySymbol(benchmark::State& state) {
  timeGeneratedOrdering(state, exchangeSortTable);
}

// Orderings that stress the placement of equal symbols: 0, every symbol the same; 1, two symbols
// alternating, larger first; 2, one symbol with long runs of a smaller one between its entries;
// 3, all distinct in descending order; 4, random symbols of eight random bytes, too varied for
// their keys to pack with the entries' indices into 64 bits.
void BM_SortBySymbolAdversarial(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(1));
  std::vector<std::string> symbols(n);
  std::uint64_t random = 88172645463325252u;
  for (std::size_t i = 0; i < n; ++i) {
    switch (state.range(0)) {
      case 0:
        symbols[i] = "SAME";
        break;
      case 1:
        symbols[i] = std::string(1, i % 2 == 0 ? 'B' : 'A');
        break;
      case 2:
        symbols[i] = std::string(1, i % 1000 == 0 ? 'M' : 'A');
        break;
      case 3:
        symbols[i] = std::to_string(10'000'000 - i);
        break;
      default:
        symbols[i].resize(8);
        for (char& byte : symbols[i]) {
          random ^= random << 13;
          random ^= random >> 7;
          random ^= random << 17;
          byte = static_cast<char>(random >> 56);
        }
        break;
    }
  }
  HoldingsTable table;
  createHoldingsTable(static_cast<std::int32_t>(n), table);
  for (std::size_t i = 0; i < n; ++i) table.symbols[i] = keepText(table.symbolPool, symbols[i]);
  timeOrdering(state, table, sortBySymbol);
}

// Lists into a file stream on the null device, so that every row's flush is a real write.
void BM_ListSymbols(benchmark::State& state) {
  HoldingsTable table;
  if (!loadGeneratedHoldings(holdingsFile(state.range(0)), table)) {
    state.SkipWithError("no temporary file");
    return;
  }
  sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data());
  std::ofstream sink("/dev/null");
  for (auto _ : state) listSymbols(sink, table.holdingCount, table.symbols.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor under the listing: as many rows of 15 bytes, each written and flushed on its own,
// as the listing of that many holdings has.
void BM_ListingWritesAlone(benchmark::State& state) {
  std::ofstream sink("/dev/null");
  const std::string_view row = "ABC  DEFG HIJKL";
  const std::int64_t rows = (state.range(0) + 2) / 3;
  for (auto _ : state) {
    for (std::int64_t r = 0; r < rows; ++r) {
      sink.write(row.data(), static_cast<std::streamsize>(row.size()));
      sink << '\n' << std::flush;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadHoldings)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHoldingsCrlf)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTable)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySymbol)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySymbol)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySymbolAdversarial)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeSortBySymbol)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSymbols)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingWritesAlone)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
