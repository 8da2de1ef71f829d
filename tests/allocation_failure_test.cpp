// Refuses the allocations of whole runs of the built program one at a time: through a preloaded
// allocator, every allocation from main's first line is made to fail in turn, once on its own and
// once with every later one too, as when memory runs out; and the run is started under data and
// address-space limits stepped through the size at which it starts. Each run must still end as
// the program promises: the whole dialogue; or the same dialogue up to one error line about
// memory, the wait and status -3; or, where the C library could not open the file,
// "Error: failed to open NAME", the wait and status -1. Never a signal, never a byte on standard
// error.

#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/file_bytes.h"
#include "tests/program_runner.h"
#include "tests/sanitizers.h"

namespace {

constexpr std::string_view kWait = "Press any key to continue . . . \n";

struct RunCase {
  std::string name;
  std::string holdings;
  std::string symbol;
  int status;                 // that of the run that is refused nothing
  std::string expected = {};  // the fixture that run writes, where there is one
  std::string typedName = "holdings.txt";
  // Whether some refusal ends the run early; a short name that opens nothing needs no memory of
  // the run's, and a refusal in the C library's open fails it as the name does.
  bool refusalsShow = true;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

std::string fixture(const std::string& name) {
  return fileBytes(std::filesystem::path(HOLDING_VALUE_FIXTURES) / name);
}

// One path of the dialogue each, and the texts and numbers that reach a different part of the
// code: the longest prices and share counts, whose digits a stream could take memory for; symbols
// and names held in place, pooled and in blocks of their own; a long typed symbol and file name.
const RunCase kRuns[] = {
    {"report", fixture("holdings.txt"), "KO", 0, "expected/report.out"},
    {"not_found",
     "3\n" + std::string(300, 'L') + " " + std::string(5000, 'n') + "# 1 2\nA Ay# 1 1\n" +
         std::string(70, 'M') + " Em# 2 2\n",
     "ZZ", 254},
    {"open_failed", "", "KO", 255, "", "missing.txt", false},
    {"invalid_count", "-5\n", "KO", 253},
    {"count_beyond_memory", "2000000000\n", "KO", 253},
    {"the_largest_price", fixture("extreme_numbers.txt"), "INF", 0, "expected/extreme_inf.out"},
    {"the_most_negative_shares", fixture("extreme_numbers.txt"), "NEG", 0,
     "expected/extreme_neg.out"},
    {"a_price_of_27_digits", "1\nP Pr# 1 1e26\n", "P", 0},
    {"the_most_shares_at_1e17", "1\nS Sh# 2147483647 1e17\n", "S", 0},
    {"a_long_symbol_and_name",
     "2\n" + std::string(300'000, 'S') + " " + std::string(300'000, 'n') + "# 3 4.5\nB Bee# 1 2\n",
     std::string(300'000, 'S'), 0},
    {"a_long_typed_symbol", fixture("holdings.txt"), std::string(100'000, 'K'), 254},
    {"a_long_typed_name", "", "KO", 255, "", std::string(5000, 'f')},
};

// Checks that `limited` ended as a run that was refused memory may end, against `whole`, the
// same run refused nothing, whose file is `name`.
void expectEndedAsPromised(const ProgramResult& limited, const ProgramResult& whole,
                           const std::string& name) {
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.errors, "");
  if (limited.exitCode == whole.exitCode && limited.output == whole.output) return;
  const std::string& output = limited.output;
  if (limited.exitCode == 255) {
    EXPECT_EQ(output,
              "Enter the filename: Error: failed to open " + name + "\n" + std::string(kWait));
    return;
  }
  ASSERT_EQ(limited.exitCode, 253) << output;
  ASSERT_TRUE(output.ends_with(kWait)) << output;
  const std::size_t start = output.rfind("Error: not enough memory");
  ASSERT_NE(start, std::string::npos) << output;
  // The line is the last before the wait, and all before it is what the whole run wrote.
  EXPECT_EQ(output.find('\n', start), output.size() - kWait.size() - 1) << output;
  EXPECT_EQ(output.compare(0, start, whole.output, 0, start), 0) << output;
  const std::string before = output.substr(0, start);
  EXPECT_TRUE(start == 0 || output[start - 1] == '\n' || before == "Enter the filename: " ||
              before.ends_with("\n\nEnter the symbol: "))
      << output;
  // The line names the step, word for word: where the run stood tells which.
  const std::string memory = "Error: not enough memory to ";
  const std::string line = output.substr(start, output.size() - kWait.size() - 1 - start);
  if (before == "Enter the filename: ") {
    EXPECT_TRUE(line == memory + "read the file name" || line == memory + "read " + name ||
                line.starts_with("Error: not enough memory for "))
        << line;
  } else if (before == "Enter the filename: \n") {
    EXPECT_EQ(line, memory + "list the symbols");
  } else {
    EXPECT_TRUE(before.ends_with("Enter the symbol: ")) << output;
    EXPECT_EQ(line, memory + "read the symbol");
  }
}

class AllocationFailureTest : public testing::TestWithParam<std::tuple<RunCase, bool>> {
 protected:
  void SetUp() override {
#if defined(HOLDING_VALUE_ASAN) || !defined(__GLIBC__)
    GTEST_SKIP() << "the refusing allocator is preloaded beside glibc's own allocator, not a "
                    "sanitizer's or another C library's";
#endif
    if (std::get<0>(GetParam()).typedName == "holdings.txt") {
      std::ofstream(std::filesystem::path(folder_.path) / "holdings.txt", std::ios::binary)
          << std::get<0>(GetParam()).holdings;
    }
  }

  ProgramResult run(const std::vector<std::string>& environment) {
    RunOptions options;
    options.environment = environment;
    options.environment.push_back("LD_PRELOAD=" HOLDING_VALUE_REFUSING_ALLOCATOR);
    return runProgram({HOLDING_VALUE_PROGRAM}, folder_.path, typed(), options);
  }

  std::string typed() const {
    return std::get<0>(GetParam()).typedName + "\n" + std::get<0>(GetParam()).symbol + "\n";
  }

  TemporaryFolder folder_;
};

TEST_P(AllocationFailureTest, EveryRefusalEndsWithTheStepsLineTheWaitAndItsStatus) {
  // Beside the program's folder, not in it, so that the run sees only its holdings file.
  const TemporaryFolder counts;
  const std::string countFile = counts.path + "/allocations";
  const ProgramResult whole = run({"HOLDING_VALUE_ALLOCATIONS=" + countFile});
  ASSERT_EQ(whole.exitCode, std::get<0>(GetParam()).status) << whole.output << whole.errors;
  // The run refused nothing writes what the end-to-end fixture holds, not only what this build
  // writes.
  if (!std::get<0>(GetParam()).expected.empty()) {
    ASSERT_EQ(whole.output, fixture(std::get<0>(GetParam()).expected));
  }
  std::ifstream counted(countFile);
  long long allocations = -1;
  counted >> allocations;
  ASSERT_GT(allocations, 0) << "the allocator counted nothing";
  const std::string all = std::get<1>(GetParam()) ? "1" : "0";
  int refusedRuns = 0;
  for (long long refused = 0; refused < allocations; ++refused) {
    SCOPED_TRACE("allocation " + std::to_string(refused) + " of " + std::to_string(allocations));
    const ProgramResult limited =
        run({"HOLDING_VALUE_REFUSE=" + std::to_string(refused), "HOLDING_VALUE_REFUSE_ALL=" + all});
    if (limited.exitCode != whole.exitCode || limited.output != whole.output) ++refusedRuns;
    expectEndedAsPromised(limited, whole, std::get<0>(GetParam()).typedName);
  }
  if (std::get<0>(GetParam()).refusalsShow) {
    EXPECT_GT(refusedRuns, 0);
  } else {
    EXPECT_EQ(refusedRuns, 0);
  }
  RecordProperty("allocations", static_cast<int>(allocations));
}

INSTANTIATE_TEST_SUITE_P(Runs, AllocationFailureTest,
                         testing::Combine(testing::ValuesIn(kRuns), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<RunCase, bool>>& c) {
                           return std::get<0>(c.param).name +
                                  (std::get<1>(c.param) ? "_from_then_on" : "_alone");
                         });

// The limit from which the program starts at all, about 250 KiB of data or a few MiB of address
// space (a C++ program's libraries and their first allocations), depends on the build; from there
// until the whole run fits every limit must end as promised. The limits are stepped through in
// windows from the lowest at which the program starts, each window a test of its own: just above
// that start nothing is left for the run, so the first window holds refusals; a few MiB above it
// the example file fits, so the last holds reports.
struct LimitWindow {
  std::string name;
  bool data;  // RLIMIT_DATA, else RLIMIT_AS
  std::uint64_t window;
  std::uint64_t windows;
  std::uint64_t widthKiB;
  std::uint64_t stepKiB;
};

void PrintTo(const LimitWindow& c, std::ostream* out) { *out << c.name; }

class StartLimitTest : public testing::TestWithParam<LimitWindow> {
 protected:
  void SetUp() override {
#ifdef HOLDING_VALUE_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves large address ranges, so a limit says nothing "
                    "about the program built with it";
#endif
    std::ofstream(std::filesystem::path(folder_.path) / "holdings.txt", std::ios::binary)
        << kRuns[0].holdings;
  }

  ProgramResult runUnder(std::uint64_t kib, const char* program = HOLDING_VALUE_PROGRAM) {
    RunOptions options;
    (GetParam().data ? options.dataLimit : options.addressSpaceLimit) = kib << 10;
    return runProgram({program}, folder_.path, "holdings.txt\nKO\n", options);
  }

  // Below some limit the system cannot load the program at all, and the program never runs: the
  // loader says so (127), or, where not even the program's own static data fits under a data
  // limit, the kernel ends it with SIGSEGV as it loads it. Both are before its first line, and
  // write nothing. A crash of the program's own before it writes looks the same, so a SIGSEGV
  // counts as the system's only where a program of the same libraries, code and data does not
  // start under the same limit either, or where the program itself starts there on another try
  // (where things are placed in memory changes from run to run). Otherwise the run fails the test.
  bool started(const ProgramResult& result, std::uint64_t kib) {
    if (!result.output.empty() || (result.exitCode != 127 && result.signal != SIGSEGV)) {
      return true;
    }
    if (result.signal != SIGSEGV) return false;
    const ProgramResult reference = runUnder(kib, HOLDING_VALUE_START_REFERENCE);
    if (reference.output != "started\n") return false;
    for (int again = 0; again < 3; ++again) {
      const ProgramResult retried = runUnder(kib);
      if (!retried.output.empty()) return true;
    }
    ADD_FAILURE() << "under " << kib << " KiB the program ends with SIGSEGV before it writes, "
                  << "where a program of the same libraries, code and data starts";
    return false;
  }

  // The lowest limit, to 4 KiB, under which the program starts.
  std::uint64_t lowestStart() {
    std::uint64_t low = 4;
    std::uint64_t high = 64 << 10;
    while (high - low > 4) {
      const std::uint64_t middle = (low + high) / 2;
      (started(runUnder(middle), middle) ? high : low) = middle;
    }
    return high;
  }

  TemporaryFolder folder_;
};

TEST_P(StartLimitTest, EveryLimitFromTheStartOnEndsAsPromised) {
  // The whole run is the end-to-end fixture of the example's report.
  ProgramResult whole;
  whole.exitCode = kRuns[0].status;
  whole.output = fixture(kRuns[0].expected);
  const std::uint64_t start = lowestStart();
  RecordProperty("lowest_start_kib", static_cast<int>(start));
  const std::uint64_t from = start + GetParam().window * GetParam().widthKiB;
  int refused = 0;
  int reported = 0;
  for (std::uint64_t kib = from; kib < from + GetParam().widthKiB; kib += GetParam().stepKiB) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    const ProgramResult limited = runUnder(kib);
    if (!started(limited, kib)) continue;
    (limited.exitCode == 0 ? reported : refused) += 1;
    expectEndedAsPromised(limited, whole, "holdings.txt");
  }
  if (GetParam().window == 0) {
    EXPECT_GT(refused, 0) << "no limit just above the start refused the run";
  }
  if (GetParam().window + 1 == GetParam().windows) {
    EXPECT_GT(reported, 0) << "no limit a few MiB above the start let the run report";
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, StartLimitTest,
                         testing::Values(LimitWindow{"data_0", true, 0, 5, 512, 4},
                                         LimitWindow{"data_1", true, 1, 5, 512, 4},
                                         LimitWindow{"data_2", true, 2, 5, 512, 4},
                                         LimitWindow{"data_3", true, 3, 5, 512, 4},
                                         LimitWindow{"data_4", true, 4, 5, 512, 4},
                                         LimitWindow{"address_space_0", false, 0, 3, 1024, 16},
                                         LimitWindow{"address_space_1", false, 1, 3, 1024, 16},
                                         LimitWindow{"address_space_2", false, 2, 3, 1024, 16}),
                         [](const testing::TestParamInfo<LimitWindow>& c) { return c.param.name; });

}  // namespace
