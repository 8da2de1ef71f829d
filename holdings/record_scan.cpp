#include "holdings/record_scan.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "holdings/numbers.h"

namespace {

// The first `byte` in [from, end), or `end` when there is none.
const char* findBefore(const char* from, const char* end, char byte) {
  const auto* const found =
      static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
  return found != nullptr ? found : end;
}

}  // namespace

const char* scanRecord(const char* line, const char* limit, RecordFields& fields) {
  assert(line < limit);
  fields = RecordFields{};
  // Finding the line end first lets each field's search look for one byte only.
  const auto* const lineEnd =
      static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(limit - line)));
  assert(lineEnd != nullptr);
  const char* const symbolEnd = findBefore(line, lineEnd, ' ');
  fields.symbol = between(line, symbolEnd);
  if (symbolEnd == lineEnd) return lineEnd;

  // The name ends at the first '#' that closes a word after the symbol: one followed by a blank
  // or by the end of the line. A '#' inside a word, or at the end of the symbol, does not count.
  const char* const nameStart = symbolEnd + 1;
  const char* terminator = findBefore(nameStart, lineEnd, '#');
  while (terminator != lineEnd && terminator + 1 != lineEnd && terminator[1] != ' ') {
    terminator = findBefore(terminator + 1, lineEnd, '#');
  }
  fields.companyName = between(nameStart, terminator);
  if (terminator == lineEnd || terminator + 1 == lineEnd) return lineEnd;

  const char* const sharesStart = terminator + 2;
  const char* const sharesEnd = findBefore(sharesStart, lineEnd, ' ');
  fields.shareCount = parseInteger(between(sharesStart, sharesEnd));
  if (sharesEnd == lineEnd) return lineEnd;

  const char* const priceStart = sharesEnd + 1;
  const char* const priceEnd = findBefore(priceStart, lineEnd, ' ');
  fields.sharePrice = parsePrice(between(priceStart, priceEnd));
  return lineEnd;
}
