#include "console/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include "testing/memory_budget_scope.h"

namespace {

struct ReportCase {
  std::string companyName;
  std::int32_t shareCount;
  double sharePrice;
  std::string expected;
};

class HoldingReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(HoldingReportTest, WritesFourAlignedLines) {
  const ReportCase& c = GetParam();
  std::ostringstream output;
  writeHoldingReport(output, c.companyName, c.shareCount, c.sharePrice);
  EXPECT_EQ(output.str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Holdings, HoldingReportTest,
    testing::Values(ReportCase{"Acme Widget Works", 0, 12.5,
                               "Company Name:                         Acme Widget Works\n"
                               "Number of Shares:                                     0\n"
                               "Current Price (per share):                        12.50\n"
                               "Current Value:                                     0.00\n"},
                    // The value is rounded once, from the double product: 0.30000000000000004.
                    ReportCase{"Tenths", 3, 0.1,
                               "Company Name:                                    Tenths\n"
                               "Number of Shares:                                     3\n"
                               "Current Price (per share):                         0.10\n"
                               "Current Value:                                     0.30\n"},
                    ReportCase{"A Very Long Company Name, Indeed", -4, 2.5,
                               "Company Name:                 A Very Long Company Name, Indeed\n"
                               "Number of Shares:                                    -4\n"
                               "Current Price (per share):                         2.50\n"
                               "Current Value:                                   -10.00\n"},
                    // A negative zero keeps its sign, and so does a product with it.
                    ReportCase{"Minus zero", 3, -0.0,
                               "Company Name:                                Minus zero\n"
                               "Number of Shares:                                     3\n"
                               "Current Price (per share):                        -0.00\n"
                               "Current Value:                                    -0.00\n"},
                    // Zero shares keep the sign too; negative ones turn it.
                    ReportCase{"Zero at minus zero", 0, -0.0,
                               "Company Name:                        Zero at minus zero\n"
                               "Number of Shares:                                     0\n"
                               "Current Price (per share):                        -0.00\n"
                               "Current Value:                                    -0.00\n"},
                    ReportCase{"Short at minus zero", -3, -0.0,
                               "Company Name:                       Short at minus zero\n"
                               "Number of Shares:                                    -3\n"
                               "Current Price (per share):                        -0.00\n"
                               "Current Value:                                     0.00\n"},
                    ReportCase{"", 2147483647, 1234.5678,
                               "Company Name:                                          \n"
                               "Number of Shares:                            2147483647\n"
                               "Current Price (per share):                      1234.57\n"
                               "Current Value:                         2651214161612.77\n"}));

// The longest value the report writes, the most negative double with two decimals, 313 bytes:
// shown whole, its minus sign and last digit included, as C's printf shows it.
TEST(HoldingReportTest, WritesTheLongestPriceWhole) {
  char longest[400];
  std::snprintf(longest, sizeof(longest), "%.2f", -std::numeric_limits<double>::max());
  ASSERT_EQ(std::string(longest).size(), 313u);
  std::ostringstream output;
  writeHoldingReport(output, "Big", 1, -std::numeric_limits<double>::max());
  EXPECT_EQ(output.str(), std::string("Company Name:                                       Big\n"
                                      "Number of Shares:                                     1\n"
                                      "Current Price (per share):    ") +
                              longest +
                              "\n"
                              "Current Value:                " +
                              longest + "\n");
}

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

// Keeps what is written in a fixed array, so that writing to it takes no memory.
class FixedOutput : public std::streambuf {
 public:
  FixedOutput() { setp(bytes_, bytes_ + sizeof(bytes_)); }
  std::string text() const { return std::string(pbase(), pptr()); }

 private:
  char bytes_[2048];
};

// The report has no line of its own for a refusal: a stream that needed memory for a field would
// only go bad and lose the report. With no memory left at all, it is still written whole.
TEST(HoldingReportTest, WritesEveryFieldWithNoMemoryLeft) {
  FixedOutput fixed;
  std::ostream output(&fixed);
  {
    MemoryBudgetScope budget(0);
    writeHoldingReport(output, "A name longer than its field", -1, 1.7e308);
    // Short values, which need the most padding: 24 and 23 blanks, and 22, the most libc++
    // holds in place.
    writeHoldingReport(output, "X", 7, 0.0);
    writeHoldingReport(output, "XY", 100, 0.0);
    EXPECT_EQ(memoryPeak(), 0u);
  }
  EXPECT_TRUE(output.good());
  char longest[400];
  std::snprintf(longest, sizeof(longest), "%.2f", 1.7e308);
  char value[400];
  std::snprintf(value, sizeof(value), "%.2f", -1.7e308);
  EXPECT_EQ(fixed.text(), std::string("Company Name:                 A name longer than its field\n"
                                      "Number of Shares:                                    -1\n"
                                      "Current Price (per share):    ") +
                              longest + "\nCurrent Value:                " + value + "\n" +
                              "Company Name:                                         X\n"
                              "Number of Shares:                                     7\n"
                              "Current Price (per share):                         0.00\n"
                              "Current Value:                                     0.00\n"
                              "Company Name:                                        XY\n"
                              "Number of Shares:                                   100\n"
                              "Current Price (per share):                         0.00\n"
                              "Current Value:                                     0.00\n");
}

}  // namespace
