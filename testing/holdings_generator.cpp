/*
 * Makes reproducible holdings files and loads them through the program's own reading functions.
 * generateHoldings builds the text from a seeded engine, temporaryFileOf puts it in a stream, and
 * loadAndClose reads that stream into a table and closes it. A null stream passes through as a
 * failed load, so loadGeneratedHoldings can chain the two without a check.
 */
#include "testing/holdings_generator.h"

#include <random>

#include "holdings/holdings_file.h"
#include "testing/temporary_file.h"

namespace {

const char* const kWords[] = {
    "Acme",      "Global",    "United", "Northern",  "Pacific",  "Atlantic", "General",
    "National",  "American",  "First",  "Capital",   "Energy",   "Holdings", "Systems",
    "Foods",     "Motors",    "Bank",   "Mining",    "Pharma",   "Networks", "Industries",
    "Partners",  "Group",     "Trust",  "Resources", "Software", "Airlines", "Retail",
    "Logistics", "Chemicals", "Steel",  "Insurance"};

}  // namespace

std::string generateHoldings(std::int64_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  // The standard fixes this engine's sequence, and a remainder gives the same draw everywhere,
  // which the library's distributions do not promise. Adding, dropping or reordering draws changes
  // the file that a seed gives.
  const auto pick = [&random](std::uint64_t n) { return random() % n; };
  constexpr std::uint64_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

  std::string out = std::to_string(count) + "\n";
  // Room for about 40 bytes a record; a longer text just grows. A negative count is taken as 0
  // here, as the cast would turn it into a huge size.
  out.reserve(static_cast<std::size_t>(count > 0 ? count : 0) * 40);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint64_t length = 1 + pick(5);
    for (std::uint64_t c = 0; c < length; ++c) out += static_cast<char>('A' + pick(26));
    const std::uint64_t words = 2 + pick(2);
    for (std::uint64_t w = 0; w < words; ++w) {
      out += ' ';
      out += kWords[pick(kWordCount)];
    }
    // The '#' directly after the last word ends the company name for the reader.
    out += "# ";
    out += std::to_string(1 + pick(100000));
    out += ' ';
    // Drawn in whole cents and written digit by digit, so no rounding or locale enters: 1234 gives
    // "12.34" and 5 gives "0.05".
    const std::uint64_t cents = 1 + pick(100000);
    out += std::to_string(cents / 100);
    out += '.';
    out += static_cast<char>('0' + cents / 10 % 10);
    out += static_cast<char>('0' + cents % 10);
    out += '\n';
  }
  return out;
}

std::FILE* temporaryFileOf(const std::string& text) {
  std::FILE* file = openTemporaryFile();
  if (file == nullptr) return nullptr;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    std::fclose(file);
    return nullptr;
  }
  // Besides going back to the start, this is the repositioning that C requires between writing to
  // a stream and reading from it.
  std::rewind(file);
  return file;
}

bool loadAndClose(std::FILE* stream, HoldingsTable& table) {
  if (stream == nullptr) return false;
  HoldingsFile file = holdingsFileOn(stream);
  bool loaded = false;
  try {
    const std::int32_t holdingCount = readCountLine(file);
    // The columns are sized from the count line, so the table must exist before any record is
    // read.
    if (file.state != FileState::failed &&
        createHoldingsTable(holdingCount, table) == TableResult::created) {
      readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
                   table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
                   table.namePool);
      loaded = file.state != FileState::failed;
    }
  } catch (const std::bad_alloc&) {
  }
  std::fclose(stream);
  // A failure partway may leave some records in the table, so it is replaced whole.
  if (!loaded) table = HoldingsTable{};
  return loaded;
}

bool loadGeneratedHoldings(const std::string& text, HoldingsTable& table) {
  return loadAndClose(temporaryFileOf(text), table);
}
