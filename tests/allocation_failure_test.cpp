// Refuses the allocations of whole runs of the built program one at a time: through a preloaded
// allocator, every allocation from main's first line is made to fail in turn, once on its own and
// once with every later one too, as when memory runs out; and the run is started under data and
// address-space limits stepped through the size at which it starts. Each run must still end as
// the program promises: the whole dialogue; or the same dialogue up to one error line about
// memory, the wait and status -3; or, where the C library could not open the file,
// "Error: failed to open NAME", the wait and status -1. Never a signal, never a byte on standard
// error.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/program_runner.h"
#include "tests/sanitizers.h"

namespace {

constexpr std::string_view kWait = "Press any key to continue . . . \n";

struct RunCase {
  std::string name;
  std::string holdings;
  std::string symbol;
  int status;  // that of the run that is refused nothing
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

const RunCase kRuns[] = {
    {"report",
     "4\nKO The Coca-Cola Company# 400 61.08\nAAPL Apple Inc.# 10 180\n"
     "MSFT Microsoft Corporation# 5 410.5\nXOM Exxon# 7 1e2\n",
     "KO", 0},
    {"not_found", "3\n" + std::string(300, 'L') + " " + std::string(5000, 'n') +
                      "# 1 2\nA Ay# 1 1\n" + std::string(70, 'M') + " Em# 2 2\n",
     "ZZ", 254},
};

// Checks that `limited` ended as a run that was refused memory may end, against `whole`, the
// same run refused nothing, whose file is `name`.
void expectEndedAsPromised(const ProgramResult& limited, const ProgramResult& whole,
                           const std::string& name) {
  EXPECT_FALSE(limited.timedOut);
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.errors, "");
  if (limited.exitCode == whole.exitCode) {
    EXPECT_EQ(limited.output, whole.output);
    return;
  }
  const std::string& output = limited.output;
  if (limited.exitCode == 255) {
    EXPECT_EQ(output, "Enter the filename: Error: failed to open " + name + "\n" +
                          std::string(kWait));
    return;
  }
  ASSERT_EQ(limited.exitCode, 253) << output;
  ASSERT_TRUE(output.ends_with(kWait)) << output;
  const std::size_t start = output.rfind("Error: not enough memory");
  ASSERT_NE(start, std::string::npos) << output;
  // The line is the last before the wait, and all before it is what the whole run wrote.
  EXPECT_EQ(output.find('\n', start), output.size() - kWait.size() - 1) << output;
  EXPECT_EQ(output.compare(0, start, whole.output, 0, start), 0) << output;
  EXPECT_TRUE(start == 0 || output[start - 1] == '\n' ||
              output.compare(0, start, "Enter the filename: ") == 0)
      << output;
}

class AllocationFailureTest : public testing::TestWithParam<std::tuple<RunCase, bool>> {
 protected:
  void SetUp() override {
#if defined(HOLDING_VALUE_ASAN) || !defined(__GLIBC__)
    GTEST_SKIP() << "the refusing allocator is preloaded beside glibc's own allocator, not a "
                    "sanitizer's or another C library's";
#endif
    std::ofstream(std::filesystem::path(folder_.path) / "holdings.txt", std::ios::binary)
        << std::get<0>(GetParam()).holdings;
  }

  ProgramResult run(const std::vector<std::string>& environment) {
    RunOptions options;
    options.environment = environment;
    options.environment.push_back("LD_PRELOAD=" HOLDING_VALUE_REFUSING_ALLOCATOR);
    return runProgram({HOLDING_VALUE_PROGRAM}, folder_.path, typed(), options);
  }

  std::string typed() const { return "holdings.txt\n" + std::get<0>(GetParam()).symbol + "\n"; }

  TemporaryFolder folder_;
};

TEST_P(AllocationFailureTest, EveryRefusalEndsWithTheStepsLineTheWaitAndItsStatus) {
  // Beside the program's folder, not in it, so that the run sees only its holdings file.
  const TemporaryFolder counts;
  const std::string countFile = counts.path + "/allocations";
  const ProgramResult whole = run({"HOLDING_VALUE_ALLOCATIONS=" + countFile});
  ASSERT_EQ(whole.exitCode, std::get<0>(GetParam()).status) << whole.output << whole.errors;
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
    if (limited.exitCode != whole.exitCode) ++refusedRuns;
    expectEndedAsPromised(limited, whole, "holdings.txt");
  }
  // Refusing the first allocation of all ends the run early.
  EXPECT_GT(refusedRuns, 0);
  RecordProperty("allocations", static_cast<int>(allocations));
}

INSTANTIATE_TEST_SUITE_P(Runs, AllocationFailureTest,
                         testing::Combine(testing::ValuesIn(kRuns), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<RunCase, bool>>& c) {
                           return std::get<0>(c.param).name +
                                  (std::get<1>(c.param) ? "_from_then_on" : "_alone");
                         });

// The limits at which the program starts at all lie from about 250 KiB of data (a C++ program's
// libraries and their first allocations) to a few MiB; every limit from where it starts until the
// whole run fits ends as promised. The limits are stepped through in ranges, each a test of its
// own; the lowest range of each kind holds limits that refuse the run, the highest ones that let
// it report.
struct LimitSweep {
  std::string name;
  bool data;  // RLIMIT_DATA, else RLIMIT_AS
  std::uint64_t fromKiB;
  std::uint64_t toKiB;
  std::uint64_t stepKiB;
  bool someRefused;
  bool someReported;
};

void PrintTo(const LimitSweep& c, std::ostream* out) { *out << c.name; }

class StartLimitTest : public testing::TestWithParam<LimitSweep> {};

TEST_P(StartLimitTest, EveryLimitFromTheStartOnEndsAsPromised) {
#ifdef HOLDING_VALUE_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves large address ranges, so a limit says nothing "
                  "about the program built with it";
#endif
  TemporaryFolder folder;
  std::ofstream(std::filesystem::path(folder.path) / "holdings.txt", std::ios::binary)
      << kRuns[0].holdings;
  const std::string typed = "holdings.txt\nKO\n";
  const ProgramResult whole = runProgram({HOLDING_VALUE_PROGRAM}, folder.path, typed);
  ASSERT_EQ(whole.exitCode, 0);
  int refused = 0;
  int reported = 0;
  for (std::uint64_t kib = GetParam().fromKiB; kib <= GetParam().toKiB; kib += GetParam().stepKiB) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    RunOptions options;
    (GetParam().data ? options.dataLimit : options.addressSpaceLimit) = kib << 10;
    const ProgramResult limited = runProgram({HOLDING_VALUE_PROGRAM}, folder.path, typed, options);
    // Below some limit the system cannot load the program at all: the loader says so and the
    // program never runs. That is before its first line.
    if (limited.exitCode == 127 && limited.output.empty()) continue;
    (limited.exitCode == 0 ? reported : refused) += 1;
    expectEndedAsPromised(limited, whole, "holdings.txt");
  }
  if (GetParam().someRefused) {
    EXPECT_GT(refused, 0) << "no limit refused the run";
  }
  if (GetParam().someReported) {
    EXPECT_GT(reported, 0) << "no limit let the run report";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StartLimitTest,
    testing::Values(LimitSweep{"data_200_to_600_kib", true, 200, 600, 4, true, false},
                    LimitSweep{"data_604_to_1000_kib", true, 604, 1000, 4, false, false},
                    LimitSweep{"data_1004_to_1400_kib", true, 1004, 1400, 4, false, false},
                    LimitSweep{"data_1404_to_1800_kib", true, 1404, 1800, 4, false, false},
                    LimitSweep{"data_1804_to_2400_kib", true, 1804, 2400, 4, false, true},
                    LimitSweep{"address_space_3000_to_6000_kib", false, 3000, 6000, 20, true,
                               false},
                    LimitSweep{"address_space_6020_to_9000_kib", false, 6020, 9000, 20, false,
                               false},
                    LimitSweep{"address_space_9020_to_12000_kib", false, 9020, 12000, 20, false,
                               true}),
    [](const testing::TestParamInfo<LimitSweep>& c) { return c.param.name; });

}  // namespace
