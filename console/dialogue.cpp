#include "console/dialogue.h"

#include <cstdio>
#include <locale>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/report.h"
#include "holdings/console_line.h"
#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"
#include "holdings/symbols.h"

namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes `message` as one console line and returns `status`.
int fail(std::ostream& output, std::string_view message, std::string_view detail, int status) {
  output << message << detail;
  endConsoleLine(output);
  return status;
}

// fail, for a message with a count in it, written as the stream writes numbers so that an error
// line never needs memory of its own.
int failWithCount(std::ostream& output, std::string_view message, std::int32_t count,
                  std::string_view after, int status) {
  output << message << count << after;
  endConsoleLine(output);
  return status;
}

// Opens, reads and orders the named holdings file into `table`. Returns 0 when that worked, and
// otherwise the exit status after writing the error line.
int loadAndOrder(std::ostream& output, const std::string& fileName, std::uint64_t memoryBudget,
                 HoldingsTable& table) {
  std::int32_t holdingCount = 0;
  LoadResult result = LoadResult::loaded;
  {
    // Opening may need memory of its own: for a name in the form the system takes, say.
    std::unique_ptr<std::FILE, CloseFile> stream;
    try {
      stream.reset(openForReading(fileName));
    } catch (const std::bad_alloc&) {
      return fail(output, "Error: not enough memory to read ", fileName, -3);
    }
    if (stream == nullptr) return fail(output, "Error: failed to open ", fileName, -1);
    HoldingsFile file;
    file.stream = stream.get();
    result = loadHoldings(file, memoryBudget, table, holdingCount);
  }
  switch (result) {
    case LoadResult::loaded:
      break;
    case LoadResult::negativeCount:
      return failWithCount(output, "Error: invalid holdings count ", holdingCount, "", -3);
    case LoadResult::countBeyondMemory:
      return failWithCount(output, "Error: not enough memory for ", holdingCount, " holdings", -3);
    case LoadResult::outOfMemory:
      return fail(output, "Error: not enough memory to read ", fileName, -3);
    case LoadResult::readFailed:
      return fail(output, "Error: failed to read ", fileName, -1);
  }
  try {
    sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
                 table.shareCounts.data(), table.sharePrices.data());
  } catch (const std::bad_alloc&) {
    table = HoldingsTable{};
    return fail(output, "Error: not enough memory to read ", fileName, -3);
  }
  return 0;
}

}  // namespace

int runDialogue(std::istream& input, std::ostream& output, std::uint64_t memoryBudget) {
  output.imbue(std::locale::classic());

  output << "Enter the filename: ";
  std::string fileName;
  try {
    readConsoleLine(input, output, fileName);
  } catch (const std::bad_alloc&) {
    return fail(output, "Error: not enough memory to read the file name", "", -3);
  }
  HoldingsTable table;
  if (const int status = loadAndOrder(output, fileName, memoryBudget, table); status != 0) {
    return status;
  }

  endConsoleLine(output);
  // Both take what they need before they write anything, so a refusal leaves a line to itself.
  try {
    listSymbols(output, table.holdingCount, table.symbols.data());
  } catch (const std::bad_alloc&) {
    return fail(output, "Error: not enough memory to list the symbols", "", -3);
  }
  endConsoleLine(output);
  endConsoleLine(output);

  std::int32_t found = -1;
  try {
    found = findSymbol(input, output, table.holdingCount, table.symbols.data());
  } catch (const std::bad_alloc&) {
    return fail(output, "Error: not enough memory to read the symbol", "", -3);
  }
  endConsoleLine(output);
  endConsoleLine(output);
  if (found == -1) return fail(output, "Error: Stock symbol not found", "", -2);
  const auto entry = static_cast<std::size_t>(found);
  writeHoldingReport(output, viewOf(table.companyNames[entry]), table.shareCounts[entry],
                     table.sharePrices[entry]);
  endConsoleLine(output);
  return 0;
}
