#ifndef HOLDINGS_SYMBOLS_H_
#define HOLDINGS_SYMBOLS_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

#include "holdings/text.h"

// Puts the table in ascending symbol order, moving every entry in all four arrays at once.
// Symbols compare byte by byte as unsigned values, a proper prefix first. Entries with equal
// symbols end up in exactly the order that an exchange sort leaves them in, the sort that for
// each i compares entry i with every later entry j and swaps the two whenever entry i's symbol
// is greater: for the symbols B, B, A in that order, the result is A, the second B, the first B.
// Takes O(n log n) time and O(n) extra memory for n = `holdingCount`; counts below 2 move
// nothing. Throws std::bad_alloc, having moved nothing, when that memory cannot be had.
void sortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                  std::int32_t shareCounts[], double sharePrices[]);

// Writes the listing of the available symbols to `output`: the heading "Available stocks: " and
// an empty line, then the symbols in table order, three to a row, each left-justified and padded
// with blanks to 5 characters (a longer symbol is written whole). The last row is left without
// its line end. Takes at most 50,000 bytes, whatever the symbols; throws std::bad_alloc, before
// anything is written, when that cannot be had.
void listSymbols(std::ostream& output, std::int32_t holdingCount, const Text symbols[]);

// Prompts with "Enter the symbol: " on `output`, reads one line from `input` and returns the index
// of the first entry whose symbol equals that line byte for byte (letter case and blanks count),
// or -1 when there is none. The line is read to its end, but only as much of it is kept as could
// still equal a symbol (one byte more than the longest symbol); room is taken as the line is
// typed, for no more than that. Throws std::bad_alloc, once the line is read, when that room
// cannot be had.
std::int32_t findSymbol(std::istream& input, std::ostream& output, std::int32_t holdingCount,
                        const Text symbols[]);

#endif  // HOLDINGS_SYMBOLS_H_
