#include "holdings/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct IntegerCase {
  std::string text;
  std::int32_t expected;
};

class ParseIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheLongestNumericStart) {
  EXPECT_EQ(parseInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(Words, ParseIntegerTest,
                         testing::Values(IntegerCase{"250", 250}, IntegerCase{"12abc", 12},
                                         IntegerCase{"+7", 7}, IntegerCase{"-3", -3},
                                         IntegerCase{"abc", 0}, IntegerCase{"", 0},
                                         IntegerCase{"+", 0}, IntegerCase{"-", 0},
                                         IntegerCase{"+-3", 0}, IntegerCase{"007", 7},
                                         IntegerCase{"3 holdings", 3}, IntegerCase{"  \t3", 3},
                                         IntegerCase{"\r\n\v\f9", 9}, IntegerCase{"1,000", 1},
                                         IntegerCase{"12.9", 12}, IntegerCase{"0x1A", 0}));

INSTANTIATE_TEST_SUITE_P(
    Limits, ParseIntegerTest,
    testing::Values(IntegerCase{"2147483647", kMax}, IntegerCase{"2147483648", kMax},
                    IntegerCase{"99999999999", kMax}, IntegerCase{"-2147483648", kMin},
                    IntegerCase{"-2147483649", kMin}, IntegerCase{std::string(5000, '9'), kMax},
                    IntegerCase{"-" + std::string(5000, '9'), kMin},
                    IntegerCase{"00000000000000000042", 42}));

struct PriceCase {
  std::string text;
  double expected;
};

class ParsePriceTest : public testing::TestWithParam<PriceCase> {};

TEST_P(ParsePriceTest, ReadsTheLongestNumericStart) {
  const double value = parsePrice(GetParam().text);
  EXPECT_EQ(value, GetParam().expected) << '"' << GetParam().text << '"';
  EXPECT_EQ(std::signbit(value), std::signbit(GetParam().expected))
      << '"' << GetParam().text << '"';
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
                    PriceCase{"123456789012345678901234567890", 1.2345678901234568e29}));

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

}  // namespace
