#ifndef HOLDINGS_HOLDINGS_FILE_H_
#define HOLDINGS_HOLDINGS_FILE_H_

#include <cstdint>
#include <istream>
#include <string_view>

#include "holdings/holdings_table.h"

// The four fields of one record line. The texts are views into the line they came from.
struct RecordFields {
  std::string_view symbol;
  std::string_view companyName;
  std::int32_t shareCount = 0;
  double sharePrice = 0.0;
};

// Splits one record line (without its line end) into its fields. Words are separated by single
// blanks; the first word is the symbol; the company name runs from the next word up to the first
// later word that ends in '#', without that '#', its words joined by the blanks between them; the
// two words after it are the share count and the price, and anything after them is ignored.
// A line whose name has no terminating '#' keeps the rest of the line after the symbol's blank as
// its company name, with 0 shares at 0.0. A missing share or price word reads as 0 or 0.0, and an
// empty line gives an empty symbol and name.
RecordFields parseRecordLine(std::string_view line);

// Reads the first line of `file` and returns the holding count it starts with, read as
// parseInteger reads it: 0 when the line holds no number or the file has no line at all.
std::int32_t readCountLine(std::istream& file);

// Reads the next `holdingCount` lines of `file` as record lines and stores record i at entry i of
// the four arrays, which must each hold `holdingCount` entries; symbols are copied into
// `symbolText` and company names into `nameText`.
// Lines after them are left unread. When the file ends early, the entries without a record are
// left as they are (empty in a new table).
void readHoldings(std::istream& file, std::int32_t holdingCount, std::string_view symbols[],
                  std::string_view companyNames[], std::int32_t shareCounts[], double sharePrices[],
                  TextPool& symbolText, TextPool& nameText);

// Reads a whole holdings file into `table`: the count line, then as many record lines, as
// readCountLine and readHoldings do. `holdingCount` is set to the count as read. Returns false,
// leaving `table` empty and the records unread, when createHoldingsTable refuses that count
// within `memoryBudget` bytes.
bool loadHoldings(std::istream& file, std::uint64_t memoryBudget, HoldingsTable& table,
                  std::int32_t& holdingCount);

#endif  // HOLDINGS_HOLDINGS_FILE_H_
