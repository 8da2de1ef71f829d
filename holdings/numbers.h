#ifndef HOLDINGS_NUMBERS_H_
#define HOLDINGS_NUMBERS_H_

#include <cstdint>
#include <string_view>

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

// Sets `value` to what parseInteger reads from the bytes at `from`, and returns true, when those
// bytes start with 1 to kQuickDigits decimal digits followed by a byte that is not a digit; returns
// false, leaving `value` alone, otherwise. Eight bytes must be readable at `from`, whatever they
// are. The digits are taken together, without a branch for each.
bool readQuickInteger(const char* from, std::int32_t& value);

// Sets `value` to what parsePrice reads from the bytes at `from`, and returns true, when those
// bytes start with up to kQuickDigits decimal digits, then optionally a point and up to
// kQuickDigits more, at least one digit in all, followed by a byte that is neither a digit nor e
// or E; returns false, leaving `value` alone, otherwise. Sixteen bytes must be readable at `from`.
bool readQuickPrice(const char* from, double& value);

#endif  // HOLDINGS_NUMBERS_H_
