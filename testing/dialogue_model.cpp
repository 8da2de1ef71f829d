/*
 * Works out the expected output of a run without sorting the table. The file is cut into lines,
 * the records are read in table order, and a sorted copy of their symbols makes the listing. The
 * typed symbol is then looked up by its place in the unsorted table, which picks the record to
 * report.
 */
#include "testing/dialogue_model.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "testing/record_model.h"

std::ptrdiff_t firstAfterExchangeSort(const std::vector<std::string_view>& symbols,
                                      std::string_view wanted) {
  std::deque<std::ptrdiff_t> queue;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i] == wanted) {
      // With B, B, A and B wanted, the queue grows to 0, 1; the A turns it to 1, 0, so the answer
      // is entry 1. The sort agrees: it swaps entry 0 with the A, which puts it behind entry 1.
      queue.push_back(static_cast<std::ptrdiff_t>(i));
    } else if (symbols[i] < wanted && !queue.empty()) {
      queue.push_back(queue.front());
      queue.pop_front();
    }
  }
  return queue.empty() ? -1 : queue.front();
}

namespace {

// A report line: the label in 30 columns on the left, the value in 25 on the right.
std::string reportLine(const char* label, const std::string& value) {
  // The label may not exceed 30 characters, or the subtraction wraps round.
  const std::string padded = std::string(label) + std::string(30 - std::string(label).size(), ' ');
  return padded + std::string(value.size() < 25 ? 25 - value.size() : 0, ' ') + value + "\n";
}

std::string printed(const char* format, double value) {
  // The widest finite double needs 313 characters under "%.2f": a sign, 309 digits, the point and
  // two decimals.
  char text[400];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

}  // namespace

std::string dialogueOf(std::string_view file, std::string_view typedSymbol) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < file.size();) {
    // A last line without '\n' ends at the file's end, and a final '\n' adds no empty line after
    // it.
    const std::size_t end = std::min(file.find('\n', at), file.size());
    lines.push_back(file.substr(at, end - at));
    at = end + 1;
  }
  const std::size_t count =
      lines.empty() ? 0 : static_cast<std::size_t>(std::max(0, shareCountOf(lines[0])));
  std::vector<RecordFields> records(count);
  std::vector<std::string_view> symbols(count);
  // When the count exceeds the lines present, the remaining entries keep an empty symbol, and each
  // is still listed as five blanks.
  for (std::size_t i = 0; i < count && i + 1 < lines.size(); ++i) {
    records[i] = recordByItsRules(lines[i + 1]);
    symbols[i] = records[i].symbol;
  }
  // Sorted as a copy, since firstAfterExchangeSort needs the symbols in table order.
  std::vector<std::string_view> listed = symbols;
  std::sort(listed.begin(), listed.end());
  std::string out = "Enter the filename: \nAvailable stocks: \n\n";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // The break comes before an entry, so seven symbols give rows of 3, 3 and 1 with no break
    // after the last.
    if (i > 0 && i % 3 == 0) out += "\n";
    out += listed[i];
    if (listed[i].size() < 5) out.append(5 - listed[i].size(), ' ');
  }
  out += "\n\nEnter the symbol: \n\n";
  const std::ptrdiff_t found = firstAfterExchangeSort(symbols, typedSymbol);
  if (found < 0) return out + "Error: Stock symbol not found\nPress any key to continue . . . \n";
  const RecordFields& record = records[static_cast<std::size_t>(found)];
  out += reportLine("Company Name:", std::string(record.companyName));
  out += reportLine("Number of Shares:", std::to_string(record.shareCount));
  out += reportLine("Current Price (per share):", printed("%.2f", record.sharePrice));
  out += reportLine("Current Value:",
                    printed("%.2f", static_cast<double>(record.shareCount) * record.sharePrice));
  return out + "\nPress any key to continue . . . \n";
}
