#include "console/dialogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

#include "console/exit_status.h"
#include "holdings/console_line.h"
#include "holdings/memory_budget.h"
#include "testing/fixed_output.h"
#include "testing/memory_budget_scope.h"

namespace {

const std::string kHoldings = std::string(HOLDING_VALUE_FIXTURES) + "/holdings.txt";

struct DialogueRun {
  ExitStatus status = ExitStatus::reported;
  std::string output;
  std::uint64_t peak = 0;
  std::string leftOver;  // what the dialogue left of the typed input
};

// One dialogue of `typed` within a budget of `memoryBudget`.
DialogueRun runWithin(const std::string& typed, std::uint64_t memoryBudget) {
  std::istringstream input(typed);
  FixedOutput written(std::size_t{4} << 20);
  std::ostream output(&written);
  DialogueRun run;
  {
    const MemoryBudgetScope budget(memoryBudget);
    run.status = runDialogue(input, output);
    run.peak = memoryPeak();
  }
  run.output = written.written();
  run.leftOver.assign(std::istreambuf_iterator<char>(input.rdbuf()), {});
  return run;
}

// A name of the same length as kHoldings that names no file.
const std::string kMissingAsLong = kHoldings.substr(0, kHoldings.size() - 1) + "x";

struct BudgetCase {
  std::string name;
  std::string typedName;
  std::uint64_t memoryBudget;
  bool aboveTheNamesPeak;  // whether the budget is memoryBudget above what the name takes
  ExitStatus status;
  std::string output;  // the whole output, or empty to look for the report
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class DialogueBudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(DialogueBudgetTest, RefusesWhatDoesNotFitRightAfterTheFilePrompt) {
  const BudgetCase& c = GetParam();
  std::uint64_t budget = c.memoryBudget;
  if (c.aboveTheNamesPeak) {
    // What a name that long takes on this standard library, as its string grows: a run that
    // fails to open a file of a name as long holds nothing else.
    const DialogueRun missing = runWithin(kMissingAsLong + "\nKO\n", kUnlimitedMemory);
    ASSERT_EQ(missing.status, ExitStatus::fileNotRead) << missing.output;
    budget += missing.peak;
  }
  const DialogueRun run = runWithin(c.typedName + "\nKO\nk", budget);
  EXPECT_EQ(run.status, c.status);
  // The name's line is read to its end however the run ends; a run that ends there leaves the
  // symbol's line.
  EXPECT_EQ(run.leftOver, c.status == ExitStatus::reported ? "k" : "KO\nk");
  if (c.output.empty()) {
    EXPECT_NE(run.output.find("The Coca-Cola Company"), std::string::npos) << run.output;
  } else {
    EXPECT_EQ(run.output, c.output);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, DialogueBudgetTest,
    testing::Values(
        // Nothing at all: not even the name is kept, however short, so that no file is opened
        // and the run ends with the memory line rather than a failure to open.
        BudgetCase{"nothing_for_a_long_name", kHoldings, 0, false, ExitStatus::countOrMemoryRefused,
                   "Enter the filename: Error: not enough memory to read the file name\n"},
        BudgetCase{"nothing_for_a_short_name", "missing.txt", 0, false,
                   ExitStatus::countOrMemoryRefused,
                   "Enter the filename: Error: not enough memory to read the file name\n"},
        // Room for the typed name, however long the checkout's path makes it, but not for the
        // file's buffer.
        BudgetCase{"room_for_the_name_alone", kHoldings, 100, true,
                   ExitStatus::countOrMemoryRefused,
                   "Enter the filename: Error: not enough memory to read " + kHoldings + "\n"},
        BudgetCase{"room_for_the_run", kHoldings, 1'000'000, false, ExitStatus::reported, ""}),
    [](const testing::TestParamInfo<BudgetCase>& c) { return c.param.name; });

// A file whose count line is read within the budget, but whose table's columns (28 bytes for each
// of its seven holdings) are more than is left: the budget is what reading a file of no holdings,
// by a name as long, takes at its peak, and 100 bytes more.
TEST(DialogueBudgetTest, ACountWhoseTableDoesNotFitIsRefusedBeforeAnyRecordIsRead) {
  const std::string none = std::string(HOLDING_VALUE_FIXTURES) + "/no_count.txt";
  ASSERT_EQ(none.size(), kHoldings.size());
  const DialogueRun empty = runWithin(none + "\nKO\n", kUnlimitedMemory);
  ASSERT_EQ(empty.status, ExitStatus::symbolNotFound) << empty.output;
  const DialogueRun run = runWithin(kHoldings + "\nKO\n", empty.peak + 100);
  EXPECT_EQ(run.status, ExitStatus::countOrMemoryRefused);
  EXPECT_EQ(run.output, "Enter the filename: Error: not enough memory for 7 holdings\n");
}

// A run within exactly the memory it takes at its peak is refused nothing; one byte less and the
// step at that peak ends the run with its line: reading the file, or, for long symbols, which
// keep the buffer they were read into, reading a symbol typed as long as the longest of them.
struct ExactCase {
  std::string name;
  std::string holdings;
  std::string symbol;
  bool peaksAtTheSymbol = false;
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class ExactBudgetTest : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactBudgetTest, TheRunsPeakIsEnoughAndOneByteLessIsRefused) {
  // A folder of the test's own, under a name no other run takes.
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("holding-value-dialogue-" + std::to_string(std::random_device{}()) + "-" +
         std::to_string(getpid()));
    Folder() { std::filesystem::create_directory(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  const std::string path = (folder.path / (GetParam().name + ".txt")).string();
  std::ofstream(path, std::ios::binary) << GetParam().holdings;
  // A key after the lines, which the dialogue leaves for the wait however its run ends.
  const std::string typed = path + "\n" + GetParam().symbol + "\nk";
  // A first run makes whatever the streams make once, so that the next ones are alike.
  runWithin(typed, kUnlimitedMemory);
  const DialogueRun whole = runWithin(typed, kUnlimitedMemory);
  ASSERT_EQ(whole.status, ExitStatus::reported) << whole.output;

  const DialogueRun exact = runWithin(typed, whole.peak);
  EXPECT_EQ(exact.status, ExitStatus::reported);
  EXPECT_EQ(exact.output, whole.output);
  EXPECT_EQ(exact.peak, whole.peak);

  const DialogueRun less = runWithin(typed, whole.peak - 1);
  EXPECT_EQ(less.status, ExitStatus::countOrMemoryRefused);
  EXPECT_EQ(less.leftOver, GetParam().peaksAtTheSymbol ? "k" : GetParam().symbol + "\nk");
  if (GetParam().peaksAtTheSymbol) {
    const std::size_t prompt = whole.output.find("Enter the symbol: ");
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(less.output, whole.output.substr(0, prompt) +
                               "Enter the symbol: Error: not enough memory to read the symbol\n");
  } else {
    EXPECT_EQ(less.output, "Enter the filename: Error: not enough memory to read " + path + "\n");
  }
}

std::string longTexts() {
  std::string holdings = "1000\n";
  for (int i = 0; i < 1000; ++i) {
    holdings += "SYM" + std::to_string(i) + std::string(40, 'S') + " " + std::string(300, 'n') +
                " " + std::to_string(i) + "# " + std::to_string(i) + " 1.5\n";
  }
  return holdings;
}

std::string longSymbols() {
  std::string holdings = "6\n";
  for (const char c : {'F', 'E', 'D', 'C', 'B', 'A'}) {
    holdings += std::string(300'000, c) + " Name# 2 3\n";
  }
  return holdings;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExactBudgetTest,
    testing::Values(ExactCase{"example",
                              "4\nKO The Coca-Cola Company# 400 61.08\nAAPL Apple Inc.# 10 180\n"
                              "MSFT Microsoft Corporation# 5 410.5\nXOM Exxon# 7 1e2\n",
                              "KO"},
                    ExactCase{"thousand_long_texts", longTexts(), "SYM999" + std::string(40, 'S')},
                    ExactCase{"long_symbols", longSymbols(), std::string(300'000, 'C'), true}),
    [](const testing::TestParamInfo<ExactCase>& c) { return c.param.name; });

// A locale whose numbers use a comma for the point and group thousands with dots.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// The report writes its numbers in the classic form, whatever locale the output stream has.
TEST(DialogueTest, NumbersAreWrittenWithAFullStopWhateverTheStreamsLocale) {
  std::istringstream input(kHoldings + "\nKO\n");
  std::ostringstream output;
  output.imbue(std::locale(std::locale::classic(), new CommaDecimals));
  ASSERT_EQ(runDialogue(input, output), ExitStatus::reported);
  EXPECT_TRUE(
      output.str().ends_with("Number of Shares:                                   400\n"
                             "Current Price (per share):                        61.08\n"
                             "Current Value:                                 24432.00\n\n"))
      << output.str();
}

// A typed line replaces what the string held, and the line after it is read next.
TEST(ConsoleLineTest, ALineReplacesWhatTheStringHeld) {
  std::istringstream input("first\nsecond\n");
  std::ostringstream output;
  std::string line = "what was there";
  readConsoleLine(input, output, line);
  EXPECT_EQ(line, "first");
  readConsoleLine(input, output, line);
  EXPECT_EQ(line, "second");
}

// The count in an error line is written in the classic form too, without the locale's grouping.
TEST(DialogueTest, ACountIsWrittenWithoutGroupingWhateverTheStreamsLocale) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("holding-value-count-" + std::to_string(getpid()) + ".txt");
  std::ofstream(path, std::ios::binary) << "-1234567\n";
  std::istringstream input(path.string() + "\nKO\n");
  std::ostringstream output;
  output.imbue(std::locale(std::locale::classic(), new CommaDecimals));
  const ExitStatus status = runDialogue(input, output);
  std::filesystem::remove(path);
  EXPECT_EQ(status, ExitStatus::countOrMemoryRefused);
  EXPECT_EQ(output.str(), "Enter the filename: Error: invalid holdings count -1234567\n");
}

TEST(DialogueTest, ANameWithANulByteNamesNoFile) {
  const DialogueRun run = runWithin(kHoldings + std::string("\0x", 2) + "\nKO\n", 1'000'000);
  EXPECT_EQ(run.status, ExitStatus::fileNotRead);
  EXPECT_EQ(run.output, "Enter the filename: Error: failed to open " + kHoldings +
                            std::string("\0x", 2) + "\n");
}

}  // namespace
