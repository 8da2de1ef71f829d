#include "holdings/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace {

// The reader hands the parsers words that stand in a line, with more bytes after them: digits
// there must not change a result.
std::int32_t parseIntegerFollowedByDigits(const std::string& text) {
  const std::string padded = text + "99999999";
  return parseInteger(std::string_view(padded).substr(0, text.size()));
}

double parsePriceFollowedByDigits(const std::string& text) {
  const std::string padded = text + "99999999";
  return parsePrice(std::string_view(padded).substr(0, text.size()));
}

// A word as a test name shows it: quoted, bytes that do not print escaped, a long one cut short
// with its length.
std::string shownWord(const std::string& text) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < 32; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown.push_back(static_cast<char>(byte));
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
    }
  }
  shown.push_back('"');
  if (text.size() > 32) shown.append("... (" + std::to_string(text.size()) + " bytes)");
  return shown;
}

struct IntegerCase {
  std::string text;
  std::int32_t expected;
};

void PrintTo(const IntegerCase& c, std::ostream* out) { *out << shownWord(c.text); }

class ParseIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheLongestNumericStart) {
  EXPECT_EQ(parseInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
  EXPECT_EQ(parseIntegerFollowedByDigits(GetParam().text), GetParam().expected)
      << '"' << GetParam().text << "\" followed by digits";
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Words, ParseIntegerTest,
    testing::Values(IntegerCase{"250", 250}, IntegerCase{"12abc", 12}, IntegerCase{"+7", 7},
                    IntegerCase{"-3", -3}, IntegerCase{"abc", 0}, IntegerCase{"", 0},
                    IntegerCase{"+", 0}, IntegerCase{"-", 0}, IntegerCase{"+-3", 0},
                    IntegerCase{"007", 7}, IntegerCase{"3 holdings", 3}, IntegerCase{"  \t3", 3},
                    IntegerCase{"\r\n\v\f9", 9}, IntegerCase{"1,000", 1}, IntegerCase{"12.9", 12},
                    IntegerCase{"0x1A", 0}, IntegerCase{"12345678", 12345678},
                    IntegerCase{"1234567:", 1234567}, IntegerCase{"9/", 9}));

INSTANTIATE_TEST_SUITE_P(
    Limits, ParseIntegerTest,
    testing::Values(IntegerCase{"2147483647", kMax}, IntegerCase{"2147483648", kMax},
                    IntegerCase{"99999999999", kMax}, IntegerCase{"-2147483648", kMin},
                    IntegerCase{"-2147483649", kMin}, IntegerCase{std::string(5000, '9'), kMax},
                    IntegerCase{"-" + std::string(5000, '9'), kMin},
                    IntegerCase{"00000000000000000042", 42}, IntegerCase{"999999999", 999999999},
                    IntegerCase{"1000000000", 1000000000}));

struct PriceCase {
  std::string text;
  double expected;
};

void PrintTo(const PriceCase& c, std::ostream* out) { *out << shownWord(c.text); }

class ParsePriceTest : public testing::TestWithParam<PriceCase> {};

TEST_P(ParsePriceTest, ReadsTheLongestNumericStart) {
  for (const bool padded : {false, true}) {
    const double value =
        padded ? parsePriceFollowedByDigits(GetParam().text) : parsePrice(GetParam().text);
    EXPECT_EQ(value, GetParam().expected)
        << '"' << GetParam().text << (padded ? "\" followed by digits" : "\"");
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().expected))
        << '"' << GetParam().text << (padded ? "\" followed by digits" : "\"");
  }
}

constexpr double kHuge = std::numeric_limits<double>::max();

INSTANTIATE_TEST_SUITE_P(
    Words, ParsePriceTest,
    testing::Values(PriceCase{"12.5", 12.5}, PriceCase{"1e2", 100.0}, PriceCase{"-0.5", -0.5},
                    PriceCase{"+3.25", 3.25}, PriceCase{"$12.5", 0.0}, PriceCase{"", 0.0},
                    PriceCase{"abc", 0.0}, PriceCase{"0.1", 0.1}, PriceCase{".5", 0.5},
                    PriceCase{"5.", 5.0}, PriceCase{".", 0.0}, PriceCase{"-.", 0.0},
                    PriceCase{"1e", 1.0}, PriceCase{"1e+", 1.0}, PriceCase{"2E-2", 0.02},
                    PriceCase{"1.5e3x", 1500.0}, PriceCase{"12.5\tmore", 12.5},
                    PriceCase{"\t7.25", 7.25}, PriceCase{"1,5", 1.0}, PriceCase{"-0", -0.0},
                    PriceCase{"123456789012345678901234567890", 1.2345678901234568e29},
                    PriceCase{"1234567.12345678", 1234567.12345678},
                    PriceCase{"12345678.5", 12345678.5}, PriceCase{"99999999", 99999999.0},
                    PriceCase{"1.2.3", 1.2}, PriceCase{"0.00", 0.0}, PriceCase{"7:5", 7.0},
                    PriceCase{"1/5", 1.0}, PriceCase{"3.9:", 3.9}));

INSTANTIATE_TEST_SUITE_P(NotNumbers, ParsePriceTest,
                         testing::Values(PriceCase{"inf", 0.0}, PriceCase{"-inf", 0.0},
                                         PriceCase{"infinity", 0.0}, PriceCase{"nan", 0.0},
                                         PriceCase{"NAN(1)", 0.0}, PriceCase{"0x1A", 0.0},
                                         PriceCase{"0x1p3", 0.0}, PriceCase{"e5", 0.0}));

INSTANTIATE_TEST_SUITE_P(OutOfRange, ParsePriceTest,
                         testing::Values(PriceCase{"1e999", kHuge}, PriceCase{"-1e999", -kHuge},
                                         PriceCase{"1e99999999999999999999", kHuge},
                                         PriceCase{"0.000001e315", kHuge}, PriceCase{"1e-999", 0.0},
                                         PriceCase{"-1e-999", -0.0}, PriceCase{"0.0001e-400", 0.0},
                                         PriceCase{"0e99999", 0.0},
                                         PriceCase{"4.9e-324", 4.9e-324}));

// The one-division path takes digits that a double holds exactly (fifteen digits; integers up to
// 2^53) and powers of ten that it holds exactly (up to 10^22); just past each, rounding once would
// give other bits than the full conversion.
INSTANTIATE_TEST_SUITE_P(ExactLimits, ParsePriceTest,
                         testing::Values(PriceCase{"9.00719925474099", 9.00719925474099},
                                         PriceCase{"90.07199254740993", 90.07199254740993},
                                         PriceCase{"9007199254740992e-22", 9.007199254740992e-07},
                                         PriceCase{"9007199254740993e-22", 9.007199254740993e-07},
                                         PriceCase{"3e22", 3e22}, PriceCase{"3e23", 3e23},
                                         PriceCase{"1e-22", 1e-22}, PriceCase{"1e-23", 1e-23}));

// Digits are taken as one 64-bit integer, which can wrap, and only up to 19 of them are trusted:
// 19 and 20 with leading zeros, and 2^64 and 2^64 + 1, which wrap to 0 and 1.
INSTANTIATE_TEST_SUITE_P(DigitCounts, ParsePriceTest,
                         testing::Values(PriceCase{"000000000000000012.5", 12.5},
                                         PriceCase{"0000000000000000012.5", 12.5},
                                         PriceCase{"1844674407370955161.6", 1844674407370955161.6},
                                         PriceCase{"18446744073709551616", 18446744073709551616.0},
                                         PriceCase{"1844674407370955161.7e-18",
                                                   1.8446744073709551617},
                                         PriceCase{"9999999999999999999", 9999999999999999999.0}));

// The exact halfway point between 1 and the next double, 1 + 2^-53, which rounds to even (1),
// padded with zeros so that a digit 1 lands at significant digit `position`: any nonzero digit
// after the halfway point rounds it up, however far out it is.
std::string halfwayThenOneAt(std::size_t position) {
  std::string text = "1.00000000000000011102230246251565404236316680908203125";
  text.append(position - (text.size() - 1) - 1, '0');
  return text + "1";
}

// Only so many significant digits decide how a number rounds; past them, one nonzero digit
// must still count. Cases on each side of that limit (780 digits), and the tie itself.
INSTANTIATE_TEST_SUITE_P(
    LongDigits, ParsePriceTest,
    testing::Values(PriceCase{"1.00000000000000011102230246251565404236316680908203125", 1.0},
                    PriceCase{"1.00000000000000011102230246251565404236316680908203125" +
                                  std::string(900, '0'),
                              1.0},
                    PriceCase{halfwayThenOneAt(779), 1.0000000000000002},
                    PriceCase{halfwayThenOneAt(780), 1.0000000000000002},
                    PriceCase{halfwayThenOneAt(781), 1.0000000000000002},
                    PriceCase{halfwayThenOneAt(2000), 1.0000000000000002},
                    PriceCase{std::string(800, '0') + halfwayThenOneAt(781), 1.0000000000000002},
                    PriceCase{"0." + std::string(400, '0') + "1e401", 1.0},
                    PriceCase{std::string(1000, '9') + "e-1000", 1.0}));

// Exponent digits are taken up to 10^18; a power of ten at that limit stays there, whatever the
// digits' places, and one short of it moves with them but never past it.
struct ShiftCase {
  std::string name;
  std::int64_t written;
  std::int64_t shift;
  std::int64_t expected;
};

void PrintTo(const ShiftCase& c, std::ostream* out) { *out << c.name; }

class ShiftedExponentTest : public testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftedExponentTest, MovesByThePlacesAndStaysAtTheLimit) {
  EXPECT_EQ(shiftedExponent(GetParam().written, GetParam().shift), GetParam().expected);
}

constexpr std::int64_t kLimit = kExponentLimit;
constexpr std::int64_t kBillion = 1'000'000'000;

INSTANTIATE_TEST_SUITE_P(
    Shifts, ShiftedExponentTest,
    testing::Values(
        ShiftCase{"none", 0, 0, 0}, ShiftCase{"fraction_digits_lower_it", 5, -3, 2},
        ShiftCase{"left_out_digits_raise_it", -5, 3, -2},
        ShiftCase{"at_the_limit_it_stays_up", kLimit, -kBillion, kLimit},
        ShiftCase{"at_the_limit_it_stays_down", -kLimit, kBillion, -kLimit},
        ShiftCase{"one_short_moves_down", kLimit - 1, -kBillion, kLimit - 1 - kBillion},
        ShiftCase{"one_short_moves_up", -(kLimit - 1), kBillion, -(kLimit - 1) + kBillion},
        ShiftCase{"one_short_reaches_it", kLimit - 1, 1, kLimit},
        ShiftCase{"one_short_reaches_it_below", -(kLimit - 1), -1, -kLimit},
        ShiftCase{"one_short_stays_short", kLimit - 2, 1, kLimit - 1},
        ShiftCase{"the_largest_shift_up", 0, std::numeric_limits<std::int64_t>::max(), kLimit},
        ShiftCase{"the_largest_shift_down", 0, std::numeric_limits<std::int64_t>::min(), -kLimit},
        ShiftCase{"past_the_limit_from_near_it", kLimit - 5,
                  std::numeric_limits<std::int64_t>::max(), kLimit}),
    [](const testing::TestParamInfo<ShiftCase>& c) { return c.param.name; });

// Exponents with more digits than the limit takes, on each side of 10^18.
INSTANTIATE_TEST_SUITE_P(
    LongExponents, ParsePriceTest,
    testing::Values(PriceCase{"1e999999999999999999", kHuge},
                    PriceCase{"1e1000000000000000000", kHuge},
                    PriceCase{"1e1000000000000000001", kHuge},
                    PriceCase{"1e-999999999999999999", 0.0},
                    PriceCase{"1e-1000000000000000001", 0.0},
                    PriceCase{"0." + std::string(900, '0') + "1e1000000000000000001", kHuge},
                    PriceCase{std::string(900, '9') + "e-1000000000000000001", 0.0}));

// A billion digits pull an exponent of ten billion back by a billion places, no more: the value
// stays out of range. The digits are made in memory, a gibibyte of them.
TEST(ParsePriceTest, ABillionDigitsMoveATenBillionExponentByTheirPlacesOnly) {
  constexpr std::size_t kDigits = 1'000'000'000;
  std::string text;
  try {
    text.reserve(kDigits + 32);
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "no room here for a string of " << kDigits << " digits";
  }
  text = "1";
  text.append(kDigits, '0');
  text += "e-10000000000";
  EXPECT_EQ(parsePrice(text), 0.0) << "1, a billion zeros, e-10000000000";
  text.replace(0, 1, "0.");
  text.replace(text.size() - 13, 13, "1e10000000000");
  EXPECT_EQ(parsePrice(text), kHuge) << "0., a billion zeros, 1e10000000000";
}

// Words for the differential tests: white space, signs, long digit runs, leading zeros, fractions
// with hundreds of zeros, exponents that pull against the digits, and junk after the number.
class WordMaker {
 public:
  explicit WordMaker(std::uint64_t seed) : random_(seed) {}

  std::string next() {
    std::string word;
    word += pick({"", "", "", " ", "\t", " \n\v\f\r"});
    word += pick({"", "", "+", "-"});
    switch (random_() % 6) {
      case 0:
        break;
      case 1:
        word += zeros(random_() % 3);
        word += digits(1 + random_() % 6);
        break;
      case 2:
        word += digits(1 + random_() % 30);
        break;
      case 3:
        word += zeros(300 + random_() % 120);
        word += digits(random_() % 3);
        break;
      default:
        word += digits(random_() % 4);
        break;
    }
    if (random_() % 2 == 0) {
      word += '.';
      if (random_() % 3 == 0) word += zeros(random_() % 420);
      word += digits(random_() % 20);
    }
    if (random_() % 2 == 0) {
      word += pick({"e", "E", "e+", "e-", "E-"});
      word += pick({"", "0", "1", "22", "23", "308", "309", "310", "323", "324", "325", "400",
                    "99999999999999999999"});
      if (random_() % 4 == 0) word += digits(random_() % 4);
    }
    word += pick({"", "", "", "abc", "e", "E+", ".", ".5", "x", "\t9", "$", ",5"});
    return word;
  }

 private:
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + static_cast<std::ptrdiff_t>(random_() % choices.size()));
  }
  std::string zeros(std::uint64_t count) {
    return std::string(static_cast<std::size_t>(count), '0');
  }
  std::string digits(std::uint64_t count) {
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) text += static_cast<char>('0' + random_() % 10);
    return text;
  }
  std::mt19937_64 random_;
};

// The part of `word` that a number of the program's grammar takes: white space, a sign, digits
// with an optional fraction and, for prices, an optional exponent.
std::string numberPart(const std::string& word, bool withFraction) {
  std::size_t i = 0;
  while (i < word.size() && std::isspace(static_cast<unsigned char>(word[i])) != 0) ++i;
  const std::size_t start = i;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  const std::size_t digitsStart = i;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])) != 0) ++i;
  std::size_t digitCount = i - digitsStart;
  if (withFraction && i < word.size() && word[i] == '.') {
    const std::size_t point = i++;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])) != 0) ++i;
    digitCount += i - point - 1;
    if (digitCount == 0) i = point;
  }
  if (digitCount == 0) return "";
  if (withFraction && i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
    if (j < word.size() && std::isdigit(static_cast<unsigned char>(word[j])) != 0) {
      while (j < word.size() && std::isdigit(static_cast<unsigned char>(word[j])) != 0) ++j;
      i = j;
    }
  }
  return word.substr(start, i - start);
}

TEST(ParseIntegerDifferentialTest, MatchesStrtollClampedTo32Bits) {
  WordMaker maker(20261222);
  for (int round = 0; round < 200000; ++round) {
    const std::string word = maker.next();
    const std::string number = numberPart(word, false);
    std::int64_t expected = 0;
    if (!number.empty()) {
      const long long value = std::strtoll(number.c_str(), nullptr, 10);
      expected = std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
    }
    ASSERT_EQ(parseInteger(word), expected) << '"' << word << '"';
    ASSERT_EQ(parseIntegerFollowedByDigits(word), expected)
        << '"' << word << "\" followed by digits";
  }
}

TEST(ParsePriceDifferentialTest, MatchesStrtodWithInfinitiesClamped) {
  WordMaker maker(19700101);
  for (int round = 0; round < 200000; ++round) {
    const std::string word = maker.next();
    const std::string number = numberPart(word, true);
    double expected = number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
    if (std::isinf(expected)) expected = std::copysign(kHuge, expected);
    for (const bool padded : {false, true}) {
      const double parsed = padded ? parsePriceFollowedByDigits(word) : parsePrice(word);
      // Bit for bit, so that the sign of a zero counts too.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed), std::bit_cast<std::uint64_t>(expected))
          << '"' << word << "\" gives " << parsed << ", strtod " << expected
          << (padded ? " (followed by digits)" : "");
    }
  }
}

}  // namespace
