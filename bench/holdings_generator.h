#ifndef BENCH_HOLDINGS_GENERATOR_H_
#define BENCH_HOLDINGS_GENERATOR_H_

#include <cstdint>
#include <string>

// A realistic holdings file of `count` records, the same for the same seed: symbols of 1 to 5
// capital letters (so a large file holds many equal symbols), names of two or three words, share
// counts from 1 to 100,000 and prices from 0.01 to 1000.00 with two decimals.
std::string generateHoldings(std::int64_t count, std::uint64_t seed);

#endif  // BENCH_HOLDINGS_GENERATOR_H_
