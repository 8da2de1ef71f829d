#ifndef HOLDINGS_NUMBERS_H_
#define HOLDINGS_NUMBERS_H_

#include <bit>
#include <cstdint>
#include <string_view>

#include "holdings/machine_words.h"

// Reads the integer that `text` starts with: white space first is skipped, then an optional sign
// and decimal digits are taken and whatever follows is ignored. Text that does not start with a
// number gives 0. A number beyond the 32-bit range is clamped to -2147483648 or 2147483647.
std::int32_t parseInteger(std::string_view text);

// Reads the floating-point number that `text` starts with: white space first is skipped, then the
// longest start of the rest that is an optional sign, decimal digits with an optional decimal
// point and fraction, and an optional exponent (e or E, an optional sign, digits) is converted to
// the nearest double; whatever follows is ignored. The decimal point is always the full stop.
// Text that does not start with such a number (such as "$12.5", "inf" or "nan") gives 0.0; "0x1A"
// gives 0.0 and "1e" gives 1.0. A magnitude beyond the range of double is clamped to the largest
// finite double, and one below the smallest subnormal becomes zero, so the result is never
// infinite and never NaN.
double parsePrice(std::string_view text);

// The most digits that the quick readers below take in one run of digits.
inline constexpr int kQuickDigits = 7;

// The powers of ten up to 10^kQuickDigits, each exact as a double too.
inline constexpr std::uint64_t kQuickScales[] = {1,     10,     100,     1000,
                                                 10000, 100000, 1000000, 10000000};

// The number of decimal digits that `word`, first byte lowest, starts with: 8 when all of its bytes
// are digits. A byte is a digit when it is at least '0' (0x30) and adding 0x46 to it leaves it
// below 0x80; neither sum can carry into the next byte.
inline int leadingDigits(std::uint64_t word) {
  const std::uint64_t aboveNine = (word & ~kHighs) + kOnes * 0x46;
  const std::uint64_t belowZero = ~((word | kHighs) - kOnes * '0');
  const std::uint64_t notDigits = (aboveNine | belowZero | word) & kHighs;
  return notDigits == 0 ? 8 : std::countr_zero(notDigits) / 8;
}

// The value of the first `count` (1 to 8) digits of `word`: moved to the top, behind zeros, then
// joined two by two, four by four and eight by eight.
inline std::uint64_t digitsValue(std::uint64_t word, int count) {
  std::uint64_t value = (word - kOnes * '0') << (8 * (8 - count));
  value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FFu;
  value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFFu;
  return (value * 10000 + (value >> 32)) & 0xFFFFFFFFu;
}

// Sets `value` to what parseInteger reads from the bytes at `from`, and returns true, when those
// bytes start with 1 to kQuickDigits decimal digits followed by a byte that is not a digit; returns
// false, leaving `value` alone, otherwise. Eight bytes must be readable at `from`, whatever they
// are. The digits are taken together, without a branch for each.
inline bool readQuickInteger(const char* from, std::int32_t& value) {
  const std::uint64_t word = loadWord(from);
  const int digits = leadingDigits(word);
  if (digits == 0 || digits > kQuickDigits) return false;
  value = static_cast<std::int32_t>(digitsValue(word, digits));
  return true;
}

// Sets `value` to what parsePrice reads from the bytes at `from`, and returns true, when those
// bytes start with up to kQuickDigits decimal digits, then optionally a point and up to
// kQuickDigits more, at least one digit in all, followed by a byte that is neither a digit nor e
// or E; returns false, leaving `value` alone, otherwise. Sixteen bytes must be readable at `from`.
inline bool readQuickPrice(const char* from, double& value) {
  const std::uint64_t word = loadWord(from);
  const int whole = leadingDigits(word);
  if (whole > kQuickDigits) return false;
  std::uint64_t mantissa = whole == 0 ? 0 : digitsValue(word, whole);
  int fraction = 0;
  if (from[whole] == '.') {
    const std::uint64_t fractionWord = loadWord(from + whole + 1);
    fraction = leadingDigits(fractionWord);
    if (fraction > kQuickDigits) return false;
    if (fraction > 0) {
      mantissa = mantissa * kQuickScales[fraction] + digitsValue(fractionWord, fraction);
    }
  }
  const char after = from[whole + (from[whole] == '.' ? 1 + fraction : 0)];
  if (whole + fraction == 0 || after == 'e' || after == 'E') return false;
  // At most 14 digits, so the mantissa is exact, and the one division rounds as parsePrice's does.
  value = static_cast<double>(mantissa) / static_cast<double>(kQuickScales[fraction]);
  return true;
}

#endif  // HOLDINGS_NUMBERS_H_
