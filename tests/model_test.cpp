// The plain model of a whole dialogue in testing/, which the tests of runs too large for fixtures
// are held against, writes what the end-to-end fixtures hold.

#include "testing/dialogue_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "testing/file_bytes.h"

namespace {

std::string fixture(const std::string& name) {
  return fileBytes(std::filesystem::path(HOLDING_VALUE_FIXTURES) / name);
}

struct ModelCase {
  std::string holdings;  // the holdings file under fixtures/
  std::string symbol;    // the typed symbol
  std::string expected;  // the dialogue under fixtures/expected without its ".out"
};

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
                           return c.param.expected;
                         });

}  // namespace
