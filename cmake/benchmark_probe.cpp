// Whether the installed Google Benchmark links and runs with this build's compiler and library.
#include <benchmark/benchmark.h>

void run(benchmark::State& state) {
  for (auto _ : state) {
  }
}
BENCHMARK(run)->ArgsProduct({{1, 2}});
BENCHMARK_MAIN();
