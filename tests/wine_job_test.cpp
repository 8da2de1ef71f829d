// Runs the Windows build under Wine inside a job object, through the run_in_job helper: the
// program must read the job's memory limits and refuse a table that does not fit them. Where
// Wine does not report a job's limits to the processes in it, that case is skipped, saying so.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace {

// Every Wine start here is laid out as the last one was, so none meets its loader's heap on an
// address that Windows processes need.
[[maybe_unused]] const bool kFixedAddresses = startProgramsWithoutAddressRandomization();

// The Windows form of a path on this machine, as Wine's drive Z: shows it.
std::string windowsPath(const std::string& path) {
  std::string converted = "Z:" + std::filesystem::absolute(path).string();
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  return converted;
}

std::string withoutCarriageReturns(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c != '\r') result.push_back(c);
  }
  return result;
}

ProgramResult runInJob(const std::vector<std::string>& arguments, const std::string& folder,
                       const std::string& typed) {
  std::vector<std::string> command = {HOLDING_VALUE_WINE, HOLDING_VALUE_JOB_RUNNER};
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunOptions options;
  options.environment = {"WINEDEBUG=-all"};
  ProgramResult result = runProgram(command, folder, typed, options);
  result.output = withoutCarriageReturns(result.output);
  return result;
}

class JobTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* fixture : {"holdings.txt", "million_count.txt"}) {
      std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / fixture,
                                 std::filesystem::path(folder.path) / fixture);
    }
  }
  TemporaryFolder folder;
  const std::string program = windowsPath(HOLDING_VALUE_WINDOWS_PROGRAM);
};

TEST_F(JobTest, ARunInAJobWithoutMemoryLimitsReports) {
  const ProgramResult result = runInJob({"0", "0", program}, folder.path, "holdings.txt\nKO\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Company Name:                     The Coca-Cola Company\n"),
            std::string::npos)
      << result.output;
}

TEST_F(JobTest, ACountBeyondTheJobsProcessLimitIsRefused) {
  const ProgramResult probe = runInJob({"--probe"}, folder.path, "");
  ASSERT_EQ(probe.exitCode, 0) << probe.output;
  if (!probe.output.starts_with("reported")) {
    GTEST_SKIP() << "this Wine does not report a job's memory limits to the processes in it "
                    "(probe: "
                 << probe.output.substr(0, probe.output.find('\n')) << ")";
  }
  const ProgramResult result =
      runInJob({"16", "0", program}, folder.path, "million_count.txt\nZZZ\n");
  EXPECT_EQ(result.exitCode, 253) << result.output;
  EXPECT_TRUE(result.output.starts_with(
      "Enter the filename: Error: not enough memory for 1000000 holdings\n"))
      << result.output;
}

}  // namespace
