#include "holdings/record_scan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "holdings/machine_words.h"
#include "holdings/numbers.h"

namespace {

// The high bit of each byte of `word` that equals the byte repeated in `pattern`. Only the lowest
// one is sure: a borrow can mark bytes above it too.
std::uint64_t matches(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t diff = word ^ pattern;
  return (diff - kOnes) & ~diff & kHighs;
}

// The first `byte` in [from, end), or `end` when there is none. Eight bytes past `end` must be
// readable (kRecordScanReadsPast). Eight bytes are looked at a time, without a call: the fields of
// a record line are short, and a library search costs more to start than to run.
const char* findBefore(const char* from, const char* end, char byte) {
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
  for (; from < end; from += 8) {
    const std::uint64_t found = matches(loadWord(from), pattern);
    if (found != 0) return std::min(from + std::countr_zero(found) / 8, end);
  }
  return end;
}

std::string_view between(const char* first, const char* last) {
  return std::string_view(first, static_cast<std::size_t>(last - first));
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
