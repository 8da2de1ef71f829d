#include "console/dialogue.h"

#include <cstdint>
#include <cstdio>
#include <locale>
#include <memory>
#include <new>
#include <string>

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

// How a dialogue ends.
enum class Ending {
  reported,
  openFailed,
  readFailed,
  invalidCount,
  countBeyondMemory,
  symbolNotFound,
  memoryRefused,
};

// The steps that memory may be refused in, each named in the line that says so. Ordering the
// table counts as reading the file.
enum class Step { readFileName, readFile, listSymbols, readSymbol };

// Writes the line that `ending` ends the dialogue with, if it has one, and returns its exit
// status. `step` is the step in progress, `fileName` the name as typed and `holdingCount` the
// count as read. Numbers and names are written as the stream writes them, so that a line never
// needs memory of its own.
ExitStatus endDialogue(std::ostream& output, Ending ending, Step step, const std::string& fileName,
                       std::int32_t holdingCount) {
  ExitStatus status = ExitStatus::countOrMemoryRefused;
  switch (ending) {
    case Ending::reported:
      return ExitStatus::reported;
    case Ending::openFailed:
      output << "Error: failed to open " << fileName;
      status = ExitStatus::fileNotRead;
      break;
    case Ending::readFailed:
      output << "Error: failed to read " << fileName;
      status = ExitStatus::fileNotRead;
      break;
    case Ending::invalidCount:
      output << "Error: invalid holdings count " << holdingCount;
      break;
    case Ending::countBeyondMemory:
      output << "Error: not enough memory for " << holdingCount << " holdings";
      break;
    case Ending::symbolNotFound:
      output << "Error: Stock symbol not found";
      status = ExitStatus::symbolNotFound;
      break;
    case Ending::memoryRefused:
      output << "Error: not enough memory to ";
      switch (step) {
        case Step::readFileName:
          output << "read the file name";
          break;
        case Step::readFile:
          output << "read " << fileName;
          break;
        case Step::listSymbols:
          output << "list the symbols";
          break;
        case Step::readSymbol:
          output << "read the symbol";
          break;
      }
      break;
  }
  endConsoleLine(output);
  return status;
}

}  // namespace

ExitStatus runDialogue(std::istream& input, std::ostream& output) {
  output.imbue(std::locale::classic());
  Step step = Step::readFileName;
  std::string fileName;
  std::int32_t holdingCount = 0;
  HoldingsTable table;
  const auto end = [&](Ending ending) {
    return endDialogue(output, ending, step, fileName, holdingCount);
  };
  try {
    output << "Enter the filename: ";
    // With nothing left, the run keeps nothing of the name, not even one short enough for the
    // string to hold in itself, and ends as a refusal of it would.
    if (memoryLeft() == 0) {
      readConsoleLine(input, output, fileName, 0);
      return end(Ending::memoryRefused);
    }
    readConsoleLine(input, output, fileName);

    step = Step::readFile;
    {
      // Opening may need memory of its own: for a name in the form the system takes, say. The
      // file and its buffer go as soon as the records are read.
      const std::unique_ptr<std::FILE, CloseFile> stream(openForReading(fileName));
      if (stream == nullptr) return end(Ending::openFailed);
      HoldingsFile file = holdingsFileOn(stream.get());
      holdingCount = readCountLine(file);
      if (file.state == FileState::failed) return end(Ending::readFailed);
      switch (createHoldingsTable(holdingCount, table)) {
        case TableResult::negativeCount:
          return end(Ending::invalidCount);
        case TableResult::beyondMemory:
          return end(Ending::countBeyondMemory);
        case TableResult::created:
          break;
      }
      readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
                   table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
                   table.namePool);
      if (file.state == FileState::failed) return end(Ending::readFailed);
    }
    sortBySymbol(table.holdingCount, table.symbols.data(), table.companyNames.data(),
                 table.shareCounts.data(), table.sharePrices.data());
    endConsoleLine(output);

    // The listing takes what it needs before it writes anything, so its refusal leaves a line to
    // itself; the symbol's follows its prompt, as the file name's does.
    step = Step::listSymbols;
    listSymbols(output, table.holdingCount, table.symbols.data());
    endConsoleLine(output);
    endConsoleLine(output);
    step = Step::readSymbol;
    const std::int32_t found = findSymbol(input, output, table.holdingCount, table.symbols.data());
    endConsoleLine(output);
    endConsoleLine(output);
    if (found == -1) return end(Ending::symbolNotFound);

    const auto entry = static_cast<std::size_t>(found);
    writeHoldingReport(output, viewOf(table.companyNames[entry]), table.shareCounts[entry],
                       table.sharePrices[entry]);
    endConsoleLine(output);
    return end(Ending::reported);
  } catch (const std::bad_alloc&) {
    // The table's memory goes before the line is written.
    table = HoldingsTable{};
    return end(Ending::memoryRefused);
  }
}
