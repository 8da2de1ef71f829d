#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

const std::string kHoldings = std::string(HOLDING_VALUE_FIXTURES) + "/holdings.txt";

struct BudgetCase {
  std::uint64_t memoryBudget;
  int status;
  std::string output;  // the whole output, or empty to look for the report
};

class DialogueBudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(DialogueBudgetTest, RefusesWhatDoesNotFitRightAfterTheFilePrompt) {
  std::istringstream input(kHoldings + "\nKO\n");
  std::ostringstream output;
  EXPECT_EQ(runDialogue(input, output, GetParam().memoryBudget), GetParam().status);
  if (GetParam().output.empty()) {
    EXPECT_NE(output.str().find("The Coca-Cola Company"), std::string::npos) << output.str();
  } else {
    EXPECT_EQ(output.str(), GetParam().output);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, DialogueBudgetTest,
    testing::Values(
        BudgetCase{100, -3,
                   "Enter the filename: Error: not enough memory to read " + kHoldings + "\n"},
        BudgetCase{150'000, -3, "Enter the filename: Error: not enough memory for 7 holdings\n"},
        BudgetCase{1'000'000, 0, ""}));

TEST(DialogueTest, ANameWithANulByteNamesNoFile) {
  std::istringstream input(kHoldings + std::string("\0x", 2) + "\nKO\n");
  std::ostringstream output;
  EXPECT_EQ(runDialogue(input, output, 1'000'000), -1);
  EXPECT_EQ(output.str(), "Enter the filename: Error: failed to open " + kHoldings +
                              std::string("\0x", 2) + "\n");
}

}  // namespace
