#include "holdings/symbols.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "holdings/console_line.h"
#include "holdings/exchange_order.h"

namespace {

// The width of a symbol's field in the listing.
constexpr std::size_t kSymbolWidth = 5;

// The bytes that putField may write from a field's start, past the field's own end.
constexpr std::size_t kFieldMove = 8;

// Writes `symbol` at `to`, padded with blanks to kSymbolWidth, and returns the end of its field.
// A symbol held in its Text is moved with its padding as the eight bytes of one word, without a
// branch on its length; kFieldMove bytes from `to` must be writable.
char* putField(char* to, const Text& symbol) {
  static_assert(kFieldMove == sizeof(Text));
  if (isInline(symbol)) {
    putInlineField(to, symbol);
    return to + std::max(viewOf(symbol).size(), kSymbolWidth);
  }
  // The empty symbol, or one of eight bytes or more.
  const std::string_view bytes = viewOf(symbol);
  std::memset(to, ' ', kSymbolWidth);
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  return to + std::max(bytes.size(), kSymbolWidth);
}

// One byte more than the longest symbol: a line that long equals none of them.
std::size_t searchLineBytes(std::int32_t holdingCount, const Text symbols[]) {
  std::size_t longest = 0;
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    longest = std::max(longest, viewOf(symbols[i]).size());
  }
  return longest + 1;
}

}  // namespace

void sortBySymbol(std::int32_t holdingCount, Text symbols[], Text companyNames[],
                  std::int32_t shareCounts[], double sharePrices[]) {
  assert(holdingCount >= 0);
  exchangeSortColumns(static_cast<std::size_t>(holdingCount), symbols, companyNames, shareCounts,
                      sharePrices);
}

void listSymbols(std::ostream& output, std::int32_t holdingCount, const Text symbols[]) {
  assert(holdingCount >= 0);
  // Rows are put together a batch at a time, each with its line end, and then written and flushed
  // one by one: the same bytes and the same flushes as writing every symbol in a padded field of
  // its own. Looking up a batch's symbols together lets their reads from memory overlap, where one
  // row at a time, between two writes, would wait for each in turn. A row with a symbol too long
  // to batch is written straight from where its symbols are kept, so the batch never needs more
  // than the room taken here, before anything is written. Where that limit lies changes only
  // speed and memory, not the bytes written.
  constexpr std::int32_t kRowsPerBatch = 256;
  constexpr std::size_t kLongestBatched = 64;
  // A short symbol's field is written as eight bytes, and each row's line end is written even
  // where it is left out, so a batch may be written up to kFieldMove bytes past its last row.
  std::vector<char> batch(static_cast<std::size_t>(kRowsPerBatch) * (3 * kLongestBatched + 1) +
                          kFieldMove);
  std::array<std::size_t, kRowsPerBatch> rowEnds;

  output << "Available stocks: ";
  endConsoleLine(output);
  endConsoleLine(output);
  const std::int32_t rows = (holdingCount + 2) / 3;
  // Writes the `held` rows of the batch, the first of which is row `firstHeld`, straight to the
  // stream's buffer: the stream's own write and flush would each check its state again for every
  // row. A row that cannot be written whole leaves the stream bad, as the stream's own would.
  std::streambuf* const sink = output.rdbuf();
  const auto writeBatch = [&](std::int32_t firstHeld, std::size_t held) {
    std::size_t rowStart = 0;
    for (std::size_t r = 0; r < held && output.good(); ++r) {
      const auto size = static_cast<std::streamsize>(rowEnds[r] - rowStart);
      const bool flushes = firstHeld + static_cast<std::int32_t>(r) + 1 < rows;
      if (sink->sputn(batch.data() + rowStart, size) != size ||
          (flushes && sink->pubsync() == -1)) {
        output.setstate(std::ios::badbit);
      }
      rowStart = rowEnds[r];
    }
  };
  for (std::int32_t firstRow = 0; firstRow < rows; firstRow += kRowsPerBatch) {
    const std::int32_t lastRow = std::min(rows, firstRow + kRowsPerBatch);
    // A first touch of each symbol, in a loop that does nothing else, so that the reads overlap.
    const std::int32_t first = 3 * firstRow;
    const std::int32_t last = std::min(holdingCount, 3 * lastRow);
    std::size_t longest = 0;
    for (std::int32_t i = first; i < last; ++i) {
      longest = std::max(longest, viewOf(symbols[i]).size());
    }
    std::int32_t firstHeld = firstRow;
    std::size_t held = 0;
    char* at = batch.data();
    for (std::int32_t row = firstRow; row < lastRow; ++row) {
      const std::int32_t rowEnd = std::min(holdingCount, 3 * row + 3);
      // The last row of the listing is left without its line end.
      const bool endsLine = row + 1 < rows;
      bool batched = true;
      if (longest > kLongestBatched) {
        for (std::int32_t i = 3 * row; i < rowEnd; ++i) {
          if (viewOf(symbols[i]).size() > kLongestBatched) batched = false;
        }
      }
      if (batched) {
        for (std::int32_t i = 3 * row; i < rowEnd; ++i) at = putField(at, symbols[i]);
        *at = '\n';
        at += endsLine ? 1 : 0;
        rowEnds[held++] = static_cast<std::size_t>(at - batch.data());
        continue;
      }
      writeBatch(firstHeld, held);
      firstHeld = row + 1;
      held = 0;
      at = batch.data();
      for (std::int32_t i = 3 * row; i < rowEnd; ++i) {
        const std::string_view symbol = viewOf(symbols[i]);
        output.write(symbol.data(), static_cast<std::streamsize>(symbol.size()));
        for (std::size_t k = symbol.size(); k < kSymbolWidth; ++k) output.put(' ');
      }
      if (endsLine) endConsoleLine(output);
    }
    writeBatch(firstHeld, held);
  }
}

std::int32_t findSymbol(std::istream& input, std::ostream& output, std::int32_t holdingCount,
                        const Text symbols[]) {
  assert(holdingCount >= 0);
  // A line longer than every symbol equals none of them, however much longer it is, so only as
  // much is kept, and room is taken for what is typed.
  const std::size_t keep = searchLineBytes(holdingCount, symbols);
  std::string wanted;
  output << "Enter the symbol: ";
  readConsoleLine(input, output, wanted, keep);
  if (wanted.size() <= kInlineTextLength) {
    // A short symbol is held in its Text, so one comparison of eight bytes tells equal ones, and
    // the search reads nothing but the column.
    const Text target = inlineText(wanted);
    for (std::int32_t i = 0; i < holdingCount; ++i) {
      if (sameHandle(symbols[i], target)) return i;
    }
    return -1;
  }
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (viewOf(symbols[i]) == wanted) return i;
  }
  return -1;
}
