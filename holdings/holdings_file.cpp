#include "holdings/holdings_file.h"

#include <string>

#include "holdings/numbers.h"

namespace {

// The word starting at `start`: up to the next blank or the end of the line.
std::string_view wordAt(std::string_view line, std::size_t start) {
  const std::size_t end = line.find(' ', start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

RecordFields parseRecordLine(std::string_view line) {
  RecordFields fields;
  const std::size_t symbolEnd = line.find(' ');
  if (symbolEnd == std::string_view::npos) {
    fields.symbol = line;
    return fields;
  }
  fields.symbol = line.substr(0, symbolEnd);

  // The name ends at the first '#' that closes a word after the symbol: one followed by a blank
  // or by the end of the line. A '#' inside a word, or at the end of the symbol, does not count.
  const std::size_t nameStart = symbolEnd + 1;
  std::size_t terminator = line.find('#', nameStart);
  while (terminator != std::string_view::npos && terminator + 1 < line.size() &&
         line[terminator + 1] != ' ') {
    terminator = line.find('#', terminator + 1);
  }
  if (terminator == std::string_view::npos) {
    fields.companyName = line.substr(nameStart);
    return fields;
  }
  fields.companyName = line.substr(nameStart, terminator - nameStart);

  const std::size_t sharesStart = terminator + 2;
  if (sharesStart > line.size()) return fields;
  const std::string_view sharesWord = wordAt(line, sharesStart);
  fields.shareCount = parseInteger(sharesWord);

  const std::size_t priceStart = sharesStart + sharesWord.size() + 1;
  if (priceStart > line.size()) return fields;
  fields.sharePrice = parsePrice(wordAt(line, priceStart));
  return fields;
}

std::int32_t readCountLine(std::istream& file) {
  std::string line;
  if (!std::getline(file, line)) return 0;
  return parseInteger(line);
}

void readHoldings(std::istream& file, std::int32_t holdingCount, std::string_view symbols[],
                  std::string_view companyNames[], std::int32_t shareCounts[], double sharePrices[],
                  TextPool& symbolText, TextPool& nameText) {
  std::string line;
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (!std::getline(file, line)) return;
    const RecordFields fields = parseRecordLine(line);
    symbols[i] = keepText(symbolText, fields.symbol);
    companyNames[i] = keepText(nameText, fields.companyName);
    shareCounts[i] = fields.shareCount;
    sharePrices[i] = fields.sharePrice;
  }
}

bool loadHoldings(std::istream& file, std::uint64_t memoryBudget, HoldingsTable& table,
                  std::int32_t& holdingCount) {
  holdingCount = readCountLine(file);
  if (!createHoldingsTable(holdingCount, memoryBudget, table)) return false;
  readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data(), table.symbolText,
               table.nameText);
  return true;
}
