#include "holdings/numbers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

// The exact paths below round once, in double arithmetic; wider intermediates (the x87 unit's)
// would round twice and give other bits than the full conversion.
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1,
              "prices need double arithmetic without wider intermediates "
              "(on 32-bit x86, build with -msse2 -mfpmath=sse)");

namespace {

// The white space of the classic locale.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integers up to 2^53, and powers of ten up to 10^22, are exact in a double.
constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
constexpr std::int64_t kExactPowers = 22;
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Appends the decimal digits that start at `from` to `value`, modulo 2^64, and returns the place
// of the first byte after them.
std::size_t takeDigits(std::string_view text, std::size_t from, std::uint64_t& value) {
  for (; from < text.size() && isDigit(text[from]); ++from) {
    value = value * 10 + static_cast<std::uint64_t>(text[from] - '0');
  }
  return from;
}

// The most decimal digits that a std::uint64_t always holds.
constexpr std::size_t kDigitsThatFit = 19;

std::size_t skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// Whether text[i] is the sign '-'; steps `i` past a sign, '+' or '-', when one stands there.
bool takeSign(std::string_view text, std::size_t& i) {
  if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
  return text[i++] == '-';
}

// Enough significant digits to decide how any decimal number rounds to a double: the longest
// that can matter is 767 digits. Past them, only whether a nonzero digit follows counts.
constexpr std::size_t kDecidingDigits = 780;

// The double nearest to the number that `digits` (decimal digits with an optional fraction, no
// sign) times ten to the power `exponent` stands for; the largest finite double for one beyond
// the range. The digits go to the C library's strtod, which rounds correctly, as an integer and
// an exponent: without a decimal point the locale has no say, and they take room on the stack
// only, however many the text has.
double nearestDouble(std::string_view digits, std::int64_t exponent) {
  char form[kDecidingDigits + 1 + 1 + 24];
  std::size_t length = 0;
  bool leading = true;
  bool droppedNonZero = false;
  bool fraction = false;
  // The places the digits move the exponent by: no more than there are digits.
  std::int64_t shift = 0;
  for (const char c : digits) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (leading && c == '0') {
      if (fraction) --shift;
      continue;
    }
    leading = false;
    if (length < kDecidingDigits) {
      form[length++] = c;
      if (fraction) --shift;
    } else {
      if (!fraction) ++shift;
      if (c != '0') droppedNonZero = true;
    }
  }
  if (length == 0) return 0.0;
  // A last digit 1 stands for every nonzero digit left out: it breaks a tie the same way.
  if (droppedNonZero) {
    form[length++] = '1';
    --shift;
  }
  exponent = shiftedExponent(exponent, shift);
  form[length++] = 'e';
  if (exponent < 0) form[length++] = '-';
  std::uint64_t magnitude = exponent < 0 ? 0 - static_cast<std::uint64_t>(exponent)
                                         : static_cast<std::uint64_t>(exponent);
  char reversed[24];
  std::size_t places = 0;
  do {
    reversed[places++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (places > 0) form[length++] = reversed[--places];
  form[length] = '\0';
  // The digits are finite, so strtod gives an infinity only for a value beyond the range.
  const double value = std::strtod(form, nullptr);
  if (std::isinf(value)) return std::numeric_limits<double>::max();
  return value;
}

}  // namespace

std::int64_t shiftedExponent(std::int64_t written, std::int64_t shift) {
  assert(written >= -kExponentLimit && written <= kExponentLimit);
  if (written == kExponentLimit || written == -kExponentLimit) return written;
  // Compared before adding, so that no shift overflows.
  if (shift >= kExponentLimit - written) return kExponentLimit;
  if (shift <= -kExponentLimit - written) return -kExponentLimit;
  return written + shift;
}

std::int32_t parseInteger(std::string_view text) {
  std::size_t i = skipSpace(text);
  const bool negative = takeSign(text, i);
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
  const bool negative = takeSign(text, i);
  const std::size_t start = i;

  // Scan the number's extent first, so that the conversion sees exactly the accepted form and
  // nothing else that a converter might take (infinity, NaN, hexadecimal). The digits are taken
  // as one integer on the way, which may wrap: up to 19 of them always fit in 64 bits, so only
  // their number needs checking.
  std::uint64_t mantissa = 0;
  const std::size_t integerEnd = takeDigits(text, i, mantissa);
  std::size_t fractionStart = integerEnd;
  std::size_t fractionEnd = integerEnd;
  if (integerEnd < text.size() && text[integerEnd] == '.') {
    fractionStart = integerEnd + 1;
    fractionEnd = takeDigits(text, fractionStart, mantissa);
  }
  const std::size_t digitCount = (integerEnd - start) + (fractionEnd - fractionStart);
  if (digitCount == 0) return 0.0;
  const bool mantissaFits = digitCount <= kDigitsThatFit;
  const auto fractionDigits = static_cast<std::int64_t>(fractionEnd - fractionStart);
  i = fractionEnd;
  const std::string_view written = text.substr(start, i - start);

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool negativeExponent = takeSign(text, j);
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j) {
        exponent = exponent <= kExponentLimit / 10
                       ? std::min(kExponentLimit, exponent * 10 + (text[j] - '0'))
                       : kExponentLimit;
      }
      if (negativeExponent) exponent = -exponent;
      i = j;
    }
  }

  // When the digits are an integer that a double holds exactly and the power of ten is one too,
  // one multiplication or division rounds correctly, as the full conversion would.
  // No text in memory has digits enough to take this past the int64_t range from the limit.
  const std::int64_t powerOfTen = exponent - fractionDigits;
  if (mantissaFits && mantissa <= kExactIntegers && powerOfTen >= -kExactPowers &&
      powerOfTen <= kExactPowers) {
    const double digits = static_cast<double>(mantissa);
    const double value =
        powerOfTen < 0 ? digits / kPowersOfTen[-powerOfTen] : digits * kPowersOfTen[powerOfTen];
    return negative ? -value : value;
  }

  const double value = nearestDouble(written, exponent);
  return negative ? -value : value;
}
