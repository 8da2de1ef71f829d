#ifndef TESTING_HOLDINGS_GENERATOR_H_
#define TESTING_HOLDINGS_GENERATOR_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "holdings/holdings_table.h"

// A realistic holdings file of `count` records, the same for the same seed: symbols of 1 to 5
// capital letters (so a large file holds many equal symbols), names of two or three words, share
// counts from 1 to 100,000 and prices from 0.01 to 1000.00 with two decimals.
std::string generateHoldings(std::int64_t count, std::uint64_t seed);

// A temporary file, removed when it is closed, that holds `text` and is open for reading from its
// start; null when no temporary file can be made.
std::FILE* temporaryFileOf(const std::string& text);

// Reads the holdings file open on `stream` into `table` as the program does, within the run's
// memory budget, then closes the stream. False, with `table` empty, when it cannot be read or the
// budget refuses what it needs. Null reads as a file that cannot be had.
bool loadAndClose(std::FILE* stream, HoldingsTable& table);

// Reads the holdings file `text` into `table` as the program does. Returns false when it cannot
// be read.
bool loadGeneratedHoldings(const std::string& text, HoldingsTable& table);

#endif  // TESTING_HOLDINGS_GENERATOR_H_
