#ifndef HOLDINGS_RECORD_SCAN_H_
#define HOLDINGS_RECORD_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// The four fields of one record line. The texts are views into the line they came from.
struct RecordFields {
  std::string_view symbol;
  std::string_view companyName;
  std::int32_t shareCount = 0;
  double sharePrice = 0.0;
};

// The bytes from `first` up to, not including, `last`, which must not stand before `first`.
inline std::string_view between(const char* first, const char* last) {
  return std::string_view(first, static_cast<std::size_t>(last - first));
}

// Splits the record line that starts at `line` into `fields`, by the rules that
// doc/holdings-format.md gives in full: the symbol, the company name up to the first later word
// that ends in '#' (without it), the share count and the price; every field has a value, whatever
// the line holds. Returns where the line's '\n' is. The line must end with '\n' before `limit`.
const char* scanRecord(const char* line, const char* limit, RecordFields& fields);

#endif  // HOLDINGS_RECORD_SCAN_H_
