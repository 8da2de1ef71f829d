#include "holdings/numbers.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "holdings/machine_words.h"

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

std::size_t skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

constexpr std::uint64_t kZeros = 0x3030303030303030u;
constexpr std::uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads the `length` (1 to 8) bytes at the low end of `word` as decimal digits, the first of them
// the most significant, into `value`. False when any of them is not a digit.
bool readDigits(std::uint64_t word, std::size_t length, std::uint64_t& value) {
  // Moving the digits to the top leaves zero digits below them, which do not change the number.
  // A byte below '0' borrows from the ones above it, and one above '9' carries into them: either
  // way the lowest byte that is not a digit is seen, which is all that is needed.
  const std::uint64_t digits = (word - kZeros) << (64 - 8 * length);
  if (((digits | (digits + 0x7676767676767676u)) & kHighs) != 0) return false;
  // Pairs of digits, then fours, then all eight, each step a multiplication.
  std::uint64_t pairs = digits * 10 + (digits >> 8);
  constexpr std::uint64_t kLowOfHalves = 0x000000FF000000FFu;
  value = ((pairs & kLowOfHalves) * (100 + (std::uint64_t{1000000} << 32)) +
           ((pairs >> 16) & kLowOfHalves) * (1 + (std::uint64_t{10000} << 32))) >>
          32;
  return true;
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
  for (const char c : digits) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (leading && c == '0') {
      if (fraction) --exponent;
      continue;
    }
    leading = false;
    if (length < kDecidingDigits) {
      form[length++] = c;
      if (fraction) --exponent;
    } else {
      if (!fraction) ++exponent;
      if (c != '0') droppedNonZero = true;
    }
  }
  if (length == 0) return 0.0;
  // A last digit 1 stands for every nonzero digit left out: it breaks a tie the same way.
  if (droppedNonZero) {
    form[length++] = '1';
    --exponent;
  }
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
  errno = 0;
  const double value = std::strtod(form, nullptr);
  if (errno == ERANGE && std::isinf(value)) return std::numeric_limits<double>::max();
  return value;
}

}  // namespace

std::int32_t parseInteger(std::string_view text) {
  // Most share counts are a few plain digits: up to nine of them cannot overflow.
  if (text.size() <= 9) {
    std::int32_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) value = value * 10 + (text[i++] - '0');
    if (i > 0) return value;
  }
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
  // Most prices are a few digits with a fraction and nothing after them: read those at once. The
  // exact path below takes them too, but only after the full scan; this block pays where the
  // padded reader refuses a price, above all in a file with CRLF line ends, whose price words all
  // end with a CR (what it saved for 1.0.0 is in the changelog).
  {
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    const char* const first = at;
    std::uint64_t mantissa = 0;
    for (; at != end && isDigit(*at); ++at)
      mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
    const char* const point = at;
    if (at != end && *at == '.') {
      for (++at; at != end && isDigit(*at); ++at) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
      }
    }
    const std::ptrdiff_t digits = (at - first) - (point != at ? 1 : 0);
    const std::ptrdiff_t fraction = point != at ? at - point - 1 : 0;
    // Fifteen digits always fit a double exactly; an exponent, or more digits, take the long way.
    if (digits > 0 && digits <= 15 && first != end && *first != '.' &&
        (at == end || (*at != 'e' && *at != 'E'))) {
      const double value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
      return negative ? -value : value;
    }
  }
  std::size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;

  // Scan the number's extent first, so that the conversion sees exactly the accepted form and
  // nothing else that a converter might take (infinity, NaN, hexadecimal).
  bool anyDigit = false;
  // The digits as one integer while they fit, and how many of them follow the decimal point.
  std::uint64_t mantissa = 0;
  std::int64_t fractionDigits = 0;
  bool mantissaFits = true;
  const auto takeDigit = [&](char c) {
    if (mantissa > (UINT64_MAX - 9) / 10) mantissaFits = false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  };
  for (; i < text.size() && isDigit(text[i]); ++i) {
    anyDigit = true;
    takeDigit(text[i]);
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      anyDigit = true;
      takeDigit(text[i]);
      ++fractionDigits;
    }
  }
  if (!anyDigit) return 0.0;
  const std::string_view written = text.substr(start, i - start);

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

  // When the digits are an integer that a double holds exactly and the power of ten is one too,
  // one multiplication or division rounds correctly, as the full conversion would.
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

// The quick paths of the two padded parsers give what the full ones give; where each stops (eight
// digits, sixteen bytes, the point among the first eight) changes only speed.
std::int32_t parseIntegerPadded(std::string_view text) {
  std::uint64_t value = 0;
  if (text.size() - 1 < 8 && readDigits(loadWord(text.data()), text.size(), value)) {
    return static_cast<std::int32_t>(value);
  }
  return parseInteger(text);
}

double parsePricePadded(std::string_view text) {
  if (text.size() - 1 < 16) {
    const std::uint64_t word = loadWord(text.data());
    // Where the first '.' is among the first eight bytes; 8 when it is not there.
    const std::uint64_t points = zeroBytes(word ^ (kOnes * '.'));
    const std::size_t whole = static_cast<std::size_t>(std::countr_zero(points)) / 8;
    std::uint64_t integer = 0;
    std::uint64_t fraction = 0;
    if (whole >= text.size()) {
      if (text.size() <= 8 && readDigits(word, text.size(), integer)) {
        return static_cast<double>(integer);
      }
    } else if (whole - 1 < 7 && text.size() <= 8) {
      // The digits on both sides of the point, moved together, make one number.
      const std::uint64_t before = (std::uint64_t{1} << (8 * whole)) - 1;
      const std::uint64_t digits = (word & before) | (word >> 8 & ~before);
      if (readDigits(digits, text.size() - 1, integer)) {
        return static_cast<double>(integer) / kPowersOfTen[text.size() - whole - 1];
      }
    } else if (whole - 1 < 7 && text.size() - whole - 1 <= 8 && readDigits(word, whole, integer)) {
      // Longer than eight bytes with the point among the first eight: digits follow it.
      const std::size_t places = text.size() - whole - 1;
      if (readDigits(loadWord(text.data() + whole + 1), places, fraction)) {
        // Up to fifteen digits are exact in a double, and so is the power of ten: the one
        // division rounds as a full conversion does.
        return static_cast<double>(integer * kPowers[places] + fraction) / kPowersOfTen[places];
      }
    }
  }
  return parsePrice(text);
}
