// The plain model of a whole dialogue in testing/, which the tests of runs too large for fixtures
// are held against, writes what the end-to-end fixtures hold.

#include "testing/dialogue_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>

#include "testing/file_bytes.h"
#include "testing/record_model.h"

namespace {

// Holds the plain model against stored files and fixed numbers, in two parameterized suites. The
// first hands dialogueOf the bytes of a holdings file and a typed symbol, and compares the text it
// returns with a stored dialogue, byte for byte. The second reads one word twice, with
// shareCountOf and with priceOf, against the two results written in its row. The fixture paths
// start at HOLDING_VALUE_FIXTURES, which the build must define.
std::string fixture(const std::string& name) {
  return fileBytes(std::filesystem::path(HOLDING_VALUE_FIXTURES) / name);
}

struct ModelCase {
  std::string holdings;  // the holdings file under fixtures/
  std::string symbol;    // the typed symbol
  std::string expected;  // the dialogue under fixtures/expected without its ".out"
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its
// dialogue's name and not by a dump of the struct's bytes.
void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.expected; }

class DialogueModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(DialogueModelTest, WritesTheFixturesDialogue) {
  EXPECT_EQ(dialogueOf(fixture(GetParam().holdings), GetParam().symbol),
            fixture("expected/" + GetParam().expected + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DialogueModelTest,
                         testing::Values(ModelCase{"holdings.txt", "KO", "report"},
                                         ModelCase{"holdings.txt", "BRK.B", "report_long_name"},
                                         ModelCase{"holdings.txt", "msft", "not_found"},
                                         ModelCase{"equal_symbols.txt", "B", "equal_symbols"},
                                         ModelCase{"edge_values.txt", "ZERO", "zero_shares"},
                                         ModelCase{"edge_values.txt", "TENTH", "tenths"},
                                         ModelCase{"edge_values.txt", "NEG", "negative_shares"},
                                         ModelCase{"edge_values.txt", "TAB", "tab_after_price"},
                                         ModelCase{"fewer_records.txt", "", "fewer_records"},
                                         ModelCase{"no_terminator.txt", "NOHASH", "no_terminator"},
                                         ModelCase{"short_count.txt", "AAA", "short_count"},
                                         ModelCase{"garbage_records.txt", "", "garbage_records"}),
                         [](const testing::TestParamInfo<ModelCase>& c) {
                           // Test names must be unique and made of letters, digits and
                           // underscores. The dialogue's name meets both rules; the holdings
                           // file's name has a dot and recurs, as edge_values.txt does in four
                           // cases.
                           return c.param.expected;
                         });

// The record model's numbers, read by the C library, on fixed rows: each rule of the file's
// numbers once, and the words that strtod alone would read otherwise.
struct NumberRow {
  std::string word;
  // A word needs two results because a share count ends with its first run of digits: "1e2" is 1
  // share but a price of 100.0.
  std::int32_t shares;
  double price;
};

void PrintTo(const NumberRow& row, std::ostream* out) { *out << '"' << row.word << '"'; }

class ModelNumberTest : public testing::TestWithParam<NumberRow> {};

TEST_P(ModelNumberTest, ReadsTheWordAsTheFilesRulesSay) {
  EXPECT_EQ(shareCountOf(GetParam().word), GetParam().shares);
  const double price = priceOf(GetParam().word);
  EXPECT_EQ(price, GetParam().price);
  // -0.0 compares equal to 0.0, so the check above can't see a lost sign. This one tells "-0",
  // which must keep its minus, from "-x", which must give a positive zero.
  EXPECT_EQ(std::signbit(price), std::signbit(GetParam().price));
}

// Words out of range end at the nearest limit: "1e999" is expected to give kLargest, not infinity,
// and "2147483648" gives kMost shares while its price stays exact.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

// A word with no number at its start gives zero from both readers. strtod by itself would accept
// "inf" and "nan" and read "0x1A" as 26, where these rows expect 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModelNumberTest,
    testing::Values(NumberRow{"400", 400, 400.0}, NumberRow{"61.08", 61, 61.08},
                    NumberRow{"+7", 7, 7.0}, NumberRow{"-12.5", -12, -12.5},
                    NumberRow{"-0", 0, -0.0}, NumberRow{"\t3", 3, 3.0}, NumberRow{"", 0, 0.0},
                    NumberRow{"x1", 0, 0.0}, NumberRow{"$12.5", 0, 0.0}, NumberRow{"-", 0, 0.0},
                    NumberRow{"-x", 0, 0.0}, NumberRow{".", 0, 0.0}, NumberRow{".5", 0, 0.5},
                    NumberRow{"5.", 5, 5.0}, NumberRow{"1e", 1, 1.0}, NumberRow{"1e+", 1, 1.0},
                    NumberRow{"1e2", 1, 100.0}, NumberRow{"2E-1", 2, 0.2},
                    NumberRow{"3,5", 3, 3.0}, NumberRow{"12abc", 12, 12.0},
                    NumberRow{"inf", 0, 0.0}, NumberRow{"nan", 0, 0.0},
                    NumberRow{"0x1A", 0, 0.0}, NumberRow{"1e999", 1, kLargest},
                    NumberRow{"-1e999", -1, -kLargest}, NumberRow{"1e-999", 1, 0.0},
                    NumberRow{"2147483647", kMost, 2147483647.0},
                    NumberRow{"2147483648", kMost, 2147483648.0},
                    NumberRow{"-2147483648", kLeast, -2147483648.0},
                    NumberRow{"-2147483649", kLeast, -2147483649.0},
                    NumberRow{"99999999999999999999", kMost, 1e20}));

}  // namespace
