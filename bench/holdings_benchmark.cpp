// Times reading, ordering and listing a generated holdings table at 10^3 to 10^6 entries, and the
// ordering against the literal exchange sort it must match.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/holdings_generator.h"
#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"
#include "tests/exchange_sort.h"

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

// A table read from the generated file of `count` holdings.
HoldingsTable readTable(std::int64_t count) {
  std::istringstream file(holdingsFile(count));
  HoldingsTable table;
  std::int32_t holdingCount = 0;
  loadHoldings(file, UINT64_MAX, table, holdingCount);
  return table;
}

void BM_ReadHoldings(benchmark::State& state) {
  const std::string& text = holdingsFile(state.range(0));
  for (auto _ : state) {
    std::istringstream file(text);
    HoldingsTable table;
    std::int32_t holdingCount = 0;
    loadHoldings(file, UINT64_MAX, table, holdingCount);
    benchmark::DoNotOptimize(table.symbols.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

using SortFunction = void (*)(std::int32_t, std::string_view[], std::string_view[], std::int32_t[],
                              double[]);

// Times `sort` on fresh copies of a generated table's arrays.
void timeOrdering(benchmark::State& state, SortFunction sort) {
  const HoldingsTable original = readTable(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string_view> symbols = original.symbols;
    std::vector<std::string_view> companyNames = original.companyNames;
    std::vector<std::int32_t> shareCounts = original.shareCounts;
    std::vector<double> sharePrices = original.sharePrices;
    state.ResumeTiming();
    sort(original.holdingCount, symbols.data(), companyNames.data(), shareCounts.data(),
         sharePrices.data());
    benchmark::DoNotOptimize(symbols.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortBySymbol(benchmark::State& state) { timeOrdering(state, sortBySymbol); }

void BM_ExchangeSortBySymbol(benchmark::State& state) { timeOrdering(state, exchangeSortBySymbol); }

// Orderings that stress the placement of equal symbols: 0, every symbol the same; 1, two symbols
// alternating, larger first; 2, one symbol with long runs of a smaller one between its entries;
// 3, all distinct in descending order.
void BM_SortBySymbolAdversarial(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(1));
  std::vector<std::string> numbers;
  std::vector<std::string_view> original(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (state.range(0)) {
      case 0:
        original[i] = "SAME";
        break;
      case 1:
        original[i] = i % 2 == 0 ? "B" : "A";
        break;
      case 2:
        original[i] = i % 1000 == 0 ? "M" : "A";
        break;
      default:
        numbers.push_back(std::to_string(10'000'000 - i));
        break;
    }
  }
  if (!numbers.empty()) original.assign(numbers.begin(), numbers.end());
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string_view> symbols = original;
    std::vector<std::string_view> companyNames = original;
    std::vector<std::int32_t> shareCounts(n);
    std::vector<double> sharePrices(n);
    state.ResumeTiming();
    sortBySymbol(static_cast<std::int32_t>(n), symbols.data(), companyNames.data(),
                 shareCounts.data(), sharePrices.data());
    benchmark::DoNotOptimize(symbols.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// Lists into a file stream on the null device, so that every row's flush is a real write.
void BM_ListSymbols(benchmark::State& state) {
  HoldingsTable table = readTable(state.range(0));
  sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data());
  std::ofstream sink("/dev/null");
  for (auto _ : state) listSymbols(sink, table.holdingCount, table.symbols.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadHoldings)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySymbol)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySymbol)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySymbolAdversarial)
    ->ArgsProduct({{0, 1, 2, 3}, {1000000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeSortBySymbol)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSymbols)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
