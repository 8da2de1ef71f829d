#include "console/dialogue.h"

#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <system_error>
#include <vector>

#include "console/report.h"
#include "holdings/console_line.h"
#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"

namespace {

// Opens the named file in text mode. A name with a NUL byte names no file (the system would see
// only the part before it), and a folder opens on some systems but cannot be read as a file.
bool openHoldingsFile(const std::string& fileName, std::ifstream& file) {
  if (fileName.find('\0') != std::string::npos) return false;
  file.open(fileName);
  if (!file.is_open()) return false;
  std::error_code error;
  return !std::filesystem::is_directory(std::filesystem::path(fileName), error);
}

}  // namespace

int runDialogue(std::istream& input, std::ostream& output, std::uint64_t memoryBudget) {
  output.imbue(std::locale::classic());

  output << "Enter the filename: ";
  const std::string fileName = readConsoleLine(input, output);
  // Reading in large pieces takes far fewer system calls than the stream's default buffer. The
  // buffer is declared first so that it outlives the stream that uses it.
  std::vector<char> readBuffer(std::size_t{1} << 20);
  std::ifstream file;
  file.rdbuf()->pubsetbuf(readBuffer.data(), static_cast<std::streamsize>(readBuffer.size()));
  if (!openHoldingsFile(fileName, file)) {
    output << "Error: failed to open " << fileName;
    endConsoleLine(output);
    return -1;
  }

  std::int32_t holdingCount = 0;
  HoldingsTable table;
  if (!loadHoldings(file, memoryBudget, table, holdingCount)) {
    output << "Error: invalid holdings count " << holdingCount;
    endConsoleLine(output);
    return -3;
  }
  file.close();

  sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data());
  endConsoleLine(output);
  listSymbols(output, table.holdingCount, table.symbols.data());
  endConsoleLine(output);
  endConsoleLine(output);

  const std::int32_t found = findSymbol(input, output, table.holdingCount, table.symbols.data());
  endConsoleLine(output);
  endConsoleLine(output);
  if (found == -1) {
    output << "Error: Stock symbol not found";
    endConsoleLine(output);
    return -2;
  }
  const auto entry = static_cast<std::size_t>(found);
  writeHoldingReport(output, table.companyNames[entry], table.shareCounts[entry],
                     table.sharePrices[entry]);
  endConsoleLine(output);
  return 0;
}
