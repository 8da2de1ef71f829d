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

// The largest magnitude a price's power of ten is taken to. Exponent digits stop counting there,
// and a power that reaches it stays there: it stands for one so far out of range that no number
// of digits that fits in memory can bring the value back.
inline constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000'000;

// The power of ten `written` moved by `shift` places (the digits' own places: fraction digits
// lower it, integer digits left out raise it), within -kExponentLimit to kExponentLimit. A
// `written` at either end of that range stays there, whatever the shift.
std::int64_t shiftedExponent(std::int64_t written, std::int64_t shift);

#endif  // HOLDINGS_NUMBERS_H_
