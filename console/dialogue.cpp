#include "console/dialogue.h"

#include <cstdint>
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
#include "holdings/memory_budget.h"
#include "holdings/symbols.h"

namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes `message` and `detail` as one console line and returns `status`. Writes numbers as the
// stream does, so that an error line never needs memory of its own.
template <typename Detail>
ExitStatus fail(std::ostream& output, std::string_view message, const Detail& detail,
                std::string_view after, ExitStatus status) {
  output << message << detail << after;
  endConsoleLine(output);
  return status;
}

ExitStatus failForMemory(std::ostream& output, std::string_view what) {
  return fail(output, "Error: not enough memory to ", what, "", ExitStatus::countOrMemoryRefused);
}

// Opens, reads and orders the named holdings file into `table`. Returns reported when that
// worked, and otherwise how the run ends, after writing the error line.
ExitStatus loadAndOrder(std::ostream& output, const std::string& fileName, HoldingsTable& table) {
  const auto noMemory = [&] {
    table = HoldingsTable{};
    return fail(output, "Error: not enough memory to read ", fileName, "",
                ExitStatus::countOrMemoryRefused);
  };
  std::int32_t holdingCount = 0;
  LoadResult result = LoadResult::loaded;
  try {
    // Opening may need memory of its own: for a name in the form the system takes, say.
    const std::unique_ptr<std::FILE, CloseFile> stream(openForReading(fileName));
    if (stream == nullptr) {
      return fail(output, "Error: failed to open ", fileName, "", ExitStatus::fileNotRead);
    }
    HoldingsFile file = holdingsFileOn(stream.get());
    result = loadHoldings(file, table, holdingCount);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  switch (result) {
    case LoadResult::loaded:
      break;
    case LoadResult::negativeCount:
      return fail(output, "Error: invalid holdings count ", holdingCount, "",
                  ExitStatus::countOrMemoryRefused);
    case LoadResult::countBeyondMemory:
      return fail(output, "Error: not enough memory for ", holdingCount, " holdings",
                  ExitStatus::countOrMemoryRefused);
    case LoadResult::readFailed:
      return fail(output, "Error: failed to read ", fileName, "", ExitStatus::fileNotRead);
  }
  try {
    sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
                 table.shareCounts.data(), table.sharePrices.data());
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  return ExitStatus::reported;
}

}  // namespace

ExitStatus runDialogue(std::istream& input, std::ostream& output) {
  output.imbue(std::locale::classic());

  output << "Enter the filename: ";
  // With nothing left, not even the memory to report a refusal by an exception may be there, so
  // the run keeps nothing of the name and ends with the line that a refusal of it would write.
  const bool mayAllocate = memoryLeft() > 0;
  std::string fileName;
  try {
    readConsoleLine(input, output, fileName, mayAllocate ? std::string::npos : 0);
  } catch (const std::bad_alloc&) {
    return failForMemory(output, "read the file name");
  }
  if (!mayAllocate) return failForMemory(output, "read the file name");
  HoldingsTable table;
  if (const ExitStatus status = loadAndOrder(output, fileName, table);
      status != ExitStatus::reported) {
    return status;
  }

  endConsoleLine(output);
  // Both take what they need before they write anything, so a refusal leaves a line to itself.
  try {
    listSymbols(output, table.holdingCount, table.symbols.data());
  } catch (const std::bad_alloc&) {
    return failForMemory(output, "list the symbols");
  }
  endConsoleLine(output);
  endConsoleLine(output);

  std::int32_t found = -1;
  try {
    found = findSymbol(input, output, table.holdingCount, table.symbols.data());
  } catch (const std::bad_alloc&) {
    return failForMemory(output, "read the symbol");
  }
  endConsoleLine(output);
  endConsoleLine(output);
  if (found == -1) {
    return fail(output, "Error: Stock symbol not found", "", "", ExitStatus::symbolNotFound);
  }
  const auto entry = static_cast<std::size_t>(found);
  writeHoldingReport(output, viewOf(table.companyNames[entry]), table.shareCounts[entry],
                     table.sharePrices[entry]);
  endConsoleLine(output);
  return ExitStatus::reported;
}
