#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

const std::string kHoldings = std::string(HOLDING_VALUE_FIXTURES) + "/holdings.txt";

TEST(DialogueTest, ACountWhoseTableExceedsTheBudgetIsRefusedBeforeReading) {
  std::istringstream input(kHoldings + "\nKO\n");
  std::ostringstream output;
  EXPECT_EQ(runDialogue(input, output, 100), -3);
  EXPECT_EQ(output.str(), "Enter the filename: Error: invalid holdings count 7\n");
}

TEST(DialogueTest, ACountWithinTheBudgetIsRead) {
  std::istringstream input(kHoldings + "\nKO\n");
  std::ostringstream output;
  EXPECT_EQ(runDialogue(input, output, 1'000'000), 0);
  EXPECT_NE(output.str().find("The Coca-Cola Company"), std::string::npos);
}

TEST(DialogueTest, ANameWithANulByteNamesNoFile) {
  std::istringstream input(kHoldings + std::string("\0x", 2) + "\nKO\n");
  std::ostringstream output;
  EXPECT_EQ(runDialogue(input, output, 1'000'000), -1);
  EXPECT_EQ(output.str(), "Enter the filename: Error: failed to open " + kHoldings +
                              std::string("\0x", 2) + "\n");
}

}  // namespace
