#include "holdings/holdings_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RecordCase {
  std::string line;
  std::string symbol;
  std::string companyName;
  std::int32_t shareCount;
  double sharePrice;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class ParseRecordLineTest : public testing::TestWithParam<RecordCase> {};

TEST_P(ParseRecordLineTest, SplitsTheLineIntoFields) {
  const RecordCase& c = GetParam();
  const RecordFields fields = parseRecordLine(c.line);
  EXPECT_EQ(fields.symbol, c.symbol);
  EXPECT_EQ(fields.companyName, c.companyName);
  EXPECT_EQ(fields.shareCount, c.shareCount);
  EXPECT_EQ(fields.sharePrice, c.sharePrice);
}

INSTANTIATE_TEST_SUITE_P(
    CompanyNames, ParseRecordLineTest,
    testing::Values(
        RecordCase{"ACME Acme Widget Works# 250 12.5", "ACME", "Acme Widget Works", 250, 12.5},
        RecordCase{"ACME Acme Widget Works # 250 12.5", "ACME", "Acme Widget Works ", 250, 12.5},
        RecordCase{"ACME # 250 12.5", "ACME", "", 250, 12.5},
        RecordCase{"AF A#1 Foods# 10 2", "AF", "A#1 Foods", 10, 2.0},
        RecordCase{"AF N#x# 10 2", "AF", "N#x", 10, 2.0},
        RecordCase{"AB# Foods# 10 2", "AB#", "Foods", 10, 2.0},
        RecordCase{"AB# # 10 2", "AB#", "", 10, 2.0},
        RecordCase{" Foods# 10 2", "", "Foods", 10, 2.0},
        RecordCase{"X A  B# 1 2", "X", "A  B", 1, 2.0},
        RecordCase{"X\tY Tab\tName# 1 2", "X\tY", "Tab\tName", 1, 2.0},
        RecordCase{"\xC3\xA9 Caf\xC3\xA9 \xFF# 1 2", "\xC3\xA9", "Caf\xC3\xA9 \xFF", 1, 2.0},
        RecordCase{std::string("A\0B N\0M# 1 2", 12), std::string("A\0B", 3),
                   std::string("N\0M", 3), 1, 2.0}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseRecordLineTest,
    testing::Values(
        RecordCase{"X N# 12abc 1", "X", "N", 12, 1.0}, RecordCase{"X N# +7 1", "X", "N", 7, 1.0},
        RecordCase{"X N# -3 1", "X", "N", -3, 1.0}, RecordCase{"X N# abc 1", "X", "N", 0, 1.0},
        RecordCase{"X N# 1 1e2", "X", "N", 1, 100.0}, RecordCase{"X N# 1 -0.5", "X", "N", 1, -0.5},
        RecordCase{"X N# 1 $12.5", "X", "N", 1, 0.0},
        RecordCase{"X N# 1 12.5\tand more", "X", "N", 1, 12.5},
        RecordCase{"X N# 1 2 and more words", "X", "N", 1, 2.0},
        RecordCase{"X N# 99999999999 2", "X", "N", 2147483647, 2.0},
        RecordCase{"X N# -99999999999 2", "X", "N", -2147483647 - 1, 2.0},
        // An empty word is a word: the price shifts into the share position.
        RecordCase{"X N#  5 7", "X", "N", 0, 5.0}));

INSTANTIATE_TEST_SUITE_P(
    IncompleteLines, ParseRecordLineTest,
    testing::Values(RecordCase{"", "", "", 0, 0.0}, RecordCase{"ACME", "ACME", "", 0, 0.0},
                    RecordCase{"ACME ", "ACME", "", 0, 0.0},
                    RecordCase{"X Acme Works 5 7", "X", "Acme Works 5 7", 0, 0.0},
                    RecordCase{"X Acme  Works ", "X", "Acme  Works ", 0, 0.0},
                    RecordCase{"X N#", "X", "N", 0, 0.0}, RecordCase{"X N# ", "X", "N", 0, 0.0},
                    RecordCase{"X N# 5", "X", "N", 5, 0.0},
                    RecordCase{"X N# 5 ", "X", "N", 5, 0.0}));

struct CountCase {
  std::string file;
  std::int32_t expected;
};

class ReadCountLineTest : public testing::TestWithParam<CountCase> {};

TEST_P(ReadCountLineTest, ReadsTheNumberTheFirstLineStartsWith) {
  std::istringstream file(GetParam().file);
  EXPECT_EQ(readCountLine(file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CountLines, ReadCountLineTest,
                         testing::Values(CountCase{"3 holdings\nA B# 1 1\n", 3},
                                         CountCase{"   3\n", 3}, CountCase{"three\n3\n", 0},
                                         CountCase{"\n3\n", 0}, CountCase{"", 0}, CountCase{"7", 7},
                                         CountCase{"-5\n", -5},
                                         CountCase{"99999999999\n", 2147483647}));

// Reads the count line and then that many records into a new table.
HoldingsTable read(std::istream& file) {
  const std::int32_t count = readCountLine(file);
  HoldingsTable table;
  EXPECT_TRUE(createHoldingsTable(count, UINT64_MAX, table));
  readHoldings(file, count, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data(), table.symbolText,
               table.nameText);
  return table;
}

TEST(ReadHoldingsTest, ReadsOneRecordPerEntryAndLeavesLaterLinesUnread) {
  std::istringstream file("2\nBBB Bee Corp# 10 1.5\nAAA Ay Inc# 20 2.5\nCCC Sea# 30 3.5\n");
  const HoldingsTable table = read(file);
  EXPECT_EQ(table.symbols, (std::vector<std::string_view>{"BBB", "AAA"}));
  EXPECT_EQ(table.companyNames, (std::vector<std::string_view>{"Bee Corp", "Ay Inc"}));
  EXPECT_EQ(table.shareCounts, (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(table.sharePrices, (std::vector<double>{1.5, 2.5}));
  std::string rest;
  std::getline(file, rest);
  EXPECT_EQ(rest, "CCC Sea# 30 3.5");
}

TEST(ReadHoldingsTest, EntriesBeyondTheEndOfTheFileStayEmpty) {
  std::istringstream file("4\nBBB Bee Corp# 10 1.5\nAAA Ay Inc# 20 2.5");
  const HoldingsTable table = read(file);
  EXPECT_EQ(table.symbols, (std::vector<std::string_view>{"BBB", "AAA", "", ""}));
  EXPECT_EQ(table.companyNames, (std::vector<std::string_view>{"Bee Corp", "Ay Inc", "", ""}));
  EXPECT_EQ(table.shareCounts, (std::vector<std::int32_t>{10, 20, 0, 0}));
  EXPECT_EQ(table.sharePrices, (std::vector<double>{1.5, 2.5, 0.0, 0.0}));
}

TEST(ReadHoldingsTest, KeepsTextsThatOutliveTheLineTheyCameFrom) {
  const std::string longName(3'000'000, 'n');
  std::istringstream file("3\nA " + longName + "# 1 1\nB Short# 2 2\nC Other# 3 3\n");
  const HoldingsTable table = read(file);
  EXPECT_EQ(table.companyNames[0], longName);
  EXPECT_EQ(table.companyNames[1], "Short");
  EXPECT_EQ(table.companyNames[2], "Other");
  EXPECT_EQ(table.symbols, (std::vector<std::string_view>{"A", "B", "C"}));
}

}  // namespace
