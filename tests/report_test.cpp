#include "console/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "testing/fixed_output.h"
#include "testing/memory_budget_scope.h"

namespace {

struct ReportCase {
  std::string name;
  std::string companyName;
  std::int32_t shareCount;
  double sharePrice;
  std::string expected;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class HoldingReportTest : public testing::TestWithParam<ReportCase> {};

// The report has no line of its own for a refusal: a stream that needed memory for a field would
// only go bad and lose the report. So each report is written whole with no memory left at all,
// into room taken before, as it is with memory.
TEST_P(HoldingReportTest, WritesFourAlignedLinesWithOrWithoutMemory) {
  const ReportCase& c = GetParam();
  std::ostringstream output;
  writeHoldingReport(output, c.companyName, c.shareCount, c.sharePrice);
  EXPECT_EQ(output.str(), c.expected);
  FixedOutput fixed(4096);
  std::ostream withoutMemory(&fixed);
  {
    MemoryBudgetScope budget(0);
    writeHoldingReport(withoutMemory, c.companyName, c.shareCount, c.sharePrice);
    EXPECT_EQ(memoryPeak(), 0u);
  }
  EXPECT_TRUE(withoutMemory.good());
  EXPECT_EQ(fixed.written(), c.expected);
}

// A number as C's printf writes it with two decimals.
std::string twoDecimals(double value) {
  char text[400];
  std::snprintf(text, sizeof(text), "%.2f", value);
  return text;
}

// The longest value the report writes, the most negative double with two decimals, 313 bytes:
// shown whole, its minus sign and last digit included, as C's printf shows it.
std::string reportOfTheLongestPrice() {
  const std::string longest = twoDecimals(-std::numeric_limits<double>::max());
  EXPECT_EQ(longest.size(), 313u);
  return "Company Name:                                       Big\n"
         "Number of Shares:                                     1\n"
         "Current Price (per share):    " +
         longest + "\nCurrent Value:                " + longest + "\n";
}

std::string reportOfALongNameAndAHugePrice() {
  return "Company Name:                 A name longer than its field\n"
         "Number of Shares:                                    -1\n"
         "Current Price (per share):    " +
         twoDecimals(1.7e308) + "\nCurrent Value:                " + twoDecimals(-1.7e308) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Holdings, HoldingReportTest,
    testing::Values(ReportCase{"zero_shares", "Acme Widget Works", 0, 12.5,
                               "Company Name:                         Acme Widget Works\n"
                               "Number of Shares:                                     0\n"
                               "Current Price (per share):                        12.50\n"
                               "Current Value:                                     0.00\n"},
                    // The value is rounded once, from the double product: 0.30000000000000004.
                    ReportCase{"tenths", "Tenths", 3, 0.1,
                               "Company Name:                                    Tenths\n"
                               "Number of Shares:                                     3\n"
                               "Current Price (per share):                         0.10\n"
                               "Current Value:                                     0.30\n"},
                    ReportCase{"negative_shares", "A Very Long Company Name, Indeed", -4, 2.5,
                               "Company Name:                 A Very Long Company Name, Indeed\n"
                               "Number of Shares:                                    -4\n"
                               "Current Price (per share):                         2.50\n"
                               "Current Value:                                   -10.00\n"},
                    // A negative zero keeps its sign, and so does a product with it.
                    ReportCase{"minus_zero", "Minus zero", 3, -0.0,
                               "Company Name:                                Minus zero\n"
                               "Number of Shares:                                     3\n"
                               "Current Price (per share):                        -0.00\n"
                               "Current Value:                                    -0.00\n"},
                    // Zero shares keep the sign too; negative ones turn it.
                    ReportCase{"zero_shares_at_minus_zero", "Zero at minus zero", 0, -0.0,
                               "Company Name:                        Zero at minus zero\n"
                               "Number of Shares:                                     0\n"
                               "Current Price (per share):                        -0.00\n"
                               "Current Value:                                    -0.00\n"},
                    ReportCase{"negative_shares_at_minus_zero", "Short at minus zero", -3, -0.0,
                               "Company Name:                       Short at minus zero\n"
                               "Number of Shares:                                    -3\n"
                               "Current Price (per share):                        -0.00\n"
                               "Current Value:                                     0.00\n"},
                    ReportCase{"largest_share_count", "", 2147483647, 1234.5678,
                               "Company Name:                                          \n"
                               "Number of Shares:                            2147483647\n"
                               "Current Price (per share):                      1234.57\n"
                               "Current Value:                         2651214161612.77\n"},
                    ReportCase{"the_longest_price", "Big", 1, -std::numeric_limits<double>::max(),
                               reportOfTheLongestPrice()},
                    ReportCase{"a_long_name_and_a_huge_price", "A name longer than its field", -1,
                               1.7e308, reportOfALongNameAndAHugePrice()},
                    // Short values, which need the most padding: 24 and 23 blanks, and 22, the
                    // most libc++ holds in place.
                    ReportCase{"one_character_values", "X", 7, 0.0,
                               "Company Name:                                         X\n"
                               "Number of Shares:                                     7\n"
                               "Current Price (per share):                         0.00\n"
                               "Current Value:                                     0.00\n"},
                    ReportCase{"two_and_three_character_values", "XY", 100, 0.0,
                               "Company Name:                                        XY\n"
                               "Number of Shares:                                   100\n"
                               "Current Price (per share):                         0.00\n"
                               "Current Value:                                     0.00\n"}),
    [](const testing::TestParamInfo<ReportCase>& c) { return c.param.name; });

// A value one byte short of its field, filling it, and one byte over, which pushes it right.
TEST(HoldingReportTest, PadsAValueToItsFieldAndWritesALongerOneWhole) {
  for (const std::size_t length : {std::size_t{24}, std::size_t{25}, std::size_t{26}}) {
    const std::string name(length, 'n');
    std::ostringstream output;
    writeHoldingReport(output, name, 1, 1.0);
    const std::string line = output.str().substr(0, output.str().find('\n'));
    EXPECT_EQ(line, "Company Name:                 " +
                        std::string(length < 25 ? 25 - length : 0, ' ') + name)
        << length;
  }
}

TEST(HoldingReportTest, LeavesTheStreamInFixedNotation) {
  std::ostringstream output;
  writeHoldingReport(output, "X", 1, 1.0);
  output.str("");
  output << 1.0;
  EXPECT_EQ(output.str(), "1.00");
}

}  // namespace
