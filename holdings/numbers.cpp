#include "holdings/numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

// The white space of the classic locale.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

}  // namespace

std::int32_t parseInteger(std::string_view text) {
  std::size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // One past the largest magnitude either sign can take, so accumulating never overflows.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (magnitude < kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) {
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                               : static_cast<std::int32_t>(-magnitude);
  }
  return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(magnitude);
}

double parsePrice(std::string_view text) {
  std::size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;

  // Scan the number's extent first, so that the conversion sees exactly the accepted form and
  // nothing else that a converter might take (infinity, NaN, hexadecimal).
  std::int64_t significantIntegerDigits = 0;
  std::int64_t zerosBeforeFirstFractionDigit = 0;
  bool anyDigit = false;
  bool nonZeroSeen = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    anyDigit = true;
    if (text[i] != '0') nonZeroSeen = true;
    if (nonZeroSeen) ++significantIntegerDigits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      anyDigit = true;
      if (text[i] != '0') nonZeroSeen = true;
      if (!nonZeroSeen) ++zerosBeforeFirstFractionDigit;
    }
  }
  if (!anyDigit) return 0.0;

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j) {
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[j] - '0');
      }
      if (negativeExponent) exponent = -exponent;
      i = j;
    }
  }

  double value = 0.0;
  const char* first = text.data() + start;
  const auto [end, error] = std::from_chars(first, text.data() + i, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Out of range means far above the largest double or far below the smallest subnormal; the
    // decimal magnitude tells which.
    const std::int64_t magnitude = significantIntegerDigits > 0
                                       ? significantIntegerDigits + exponent
                                       : exponent - zerosBeforeFirstFractionDigit;
    value = magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
  } else if (error != std::errc{}) {
    value = 0.0;
  }
  return negative ? -value : value;
}
