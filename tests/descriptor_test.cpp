// Runs the built program with standard input and output as a shell, a script or another program
// may hand them over: a pipe whose reader has gone, and pipes left non-blocking whose other end
// comes late. Each run must go through all its steps as with a terminal or a file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testing/file_bytes.h"
#include "testing/holdings_generator.h"
#include "tests/program_runner.h"
#include "tests/system_calls.h"

namespace {

constexpr std::string_view kWait = "Press any key to continue . . . \n";

// Starts the program in `folder` with `in` and `out` as its standard input and output and
// standard error into `errors`; returns its process id.
pid_t start(const std::string& folder, int in, int out, const std::string& errors) {
  const pid_t child = fork();
  if (child != 0) return child;
  endWithTheTest();
  const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  for (int fd = 3; fd < 256; ++fd) close(fd);
  // As a shell starts it: an ignored signal would stay ignored in the program.
  signal(SIGPIPE, SIG_DFL);
  execl(HOLDING_VALUE_PROGRAM, HOLDING_VALUE_PROGRAM, static_cast<char*>(nullptr));
  _exit(127);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::string readAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

class DescriptorTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(std::filesystem::path(folder_.path) / "holdings.txt", std::ios::binary)
        << holdings_;
    signal(SIGPIPE, SIG_IGN);
  }

  // Waits for the program and returns its status as waitpid gives it.
  static int finish(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  // Beside the program's folder, not in it, so that the run sees only its holdings file.
  std::string errorsPath() const { return streams_.path + "/errors"; }

  // Enough holdings that the listing is more than a pipe holds.
  std::string holdings_ = generateHoldings(30'000, 7);
  TemporaryFolder folder_;
  TemporaryFolder streams_;
};

TEST_F(DescriptorTest, AReaderThatGoesAwayIsALostOutputAndTheRunGoesOn) {
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_TRUE(writeAll(in[1], "holdings.txt\nZZZZZZ\nxREST"));
  close(in[1]);
  close(out[0]);
  const pid_t child = start(folder_.path, in[0], out[1], errorsPath());
  close(out[1]);
  const int status = finish(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 252);
  EXPECT_EQ(fileBytes(errorsPath()), "");
  // Both lines and the key were taken, and nothing more.
  EXPECT_EQ(readAll(in[0]), "REST");
  close(in[0]);
}

// A run whose output is more than a pipe holds, to a pipe left non-blocking whose reader comes
// late: a listing of many short lines, each written whole or not at all, and a report whose long
// name is written in parts, the first of which fills the pipe only in part.
struct LateReaderCase {
  std::string name;
  std::string holdings;
  std::string typed;
  int exitCode;
};

void PrintTo(const LateReaderCase& c, std::ostream* out) { *out << c.name; }

class LateReaderTest : public testing::TestWithParam<LateReaderCase> {
 protected:
  TemporaryFolder folder_;
  TemporaryFolder streams_;
};

TEST_P(LateReaderTest, ANonBlockingOutputWhoseReaderComesLateGetsItAll) {
  if (!showsSystemCalls()) GTEST_SKIP() << "this system does not show what a process waits in";
  signal(SIGPIPE, SIG_IGN);
  std::ofstream(std::filesystem::path(folder_.path) / "holdings.txt", std::ios::binary)
      << GetParam().holdings;
  const std::string errors = streams_.path + "/errors";
  const ProgramResult toFile = runProgram({HOLDING_VALUE_PROGRAM}, folder_.path, GetParam().typed);
  ASSERT_EQ(toFile.exitCode, GetParam().exitCode);
  ASSERT_GT(toFile.output.size(), std::size_t{1} << 17);
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_TRUE(writeAll(in[1], GetParam().typed));
  close(in[1]);
  ASSERT_EQ(fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK), 0);
  const pid_t child = start(folder_.path, in[0], out[1], errors);
  close(in[0]);
  // The pipe fills, the program's write says it would block, and it waits for room.
  const bool polled = waitsInPoll(child);
  std::string output;
  std::thread reader([&] { output = readAll(out[0]); });
  int status = 0;
  waitpid(child, &status, 0);
  // The flags are the pipe's, shared with the program: it left them as it found them.
  EXPECT_NE(fcntl(out[1], F_GETFL) & O_NONBLOCK, 0);
  close(out[1]);
  reader.join();
  close(out[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), GetParam().exitCode);
  EXPECT_EQ(fileBytes(errors), "");
  EXPECT_TRUE(output == toFile.output) << output.size() << " bytes of " << toFile.output.size();
  EXPECT_TRUE(polled) << "the program never waited for room in the pipe";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LateReaderTest,
    testing::Values(LateReaderCase{"a_listing_of_short_lines", generateHoldings(30'000, 7),
                                   "holdings.txt\nZZZZZZ\nx", 254},
                    LateReaderCase{"a_report_of_a_long_name",
                                   "1\nLONG " + std::string(200'000, 'n') + "# 5 2.5\n",
                                   "holdings.txt\nLONG\nx", 0}),
    [](const testing::TestParamInfo<LateReaderCase>& c) { return c.param.name; });

TEST_F(DescriptorTest, ANonBlockingInputWhoseWriterComesLateIsWaitedFor) {
  if (!showsSystemCalls()) GTEST_SKIP() << "this system does not show what a process waits in";
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK), 0);
  const std::string symbol = holdings_.substr(holdings_.find('\n') + 1, 20);
  const std::string wanted = symbol.substr(0, symbol.find(' '));
  const pid_t child = start(folder_.path, in[0], out[1], errorsPath());
  close(out[1]);
  std::string output;
  std::thread reader([&] { output = readAll(out[0]); });
  // Its read of the empty pipe says it would block, and it waits for input.
  const bool polled = waitsInPoll(child);
  ASSERT_TRUE(writeAll(in[1], "holdings.txt\n"));
  // The symbol comes once the program has taken the name and waits in poll again for more.
  ASSERT_TRUE(readerTookAll(in[1]) && waitsInPoll(child)) << "the program did not wait again";
  ASSERT_TRUE(writeAll(in[1], wanted + "\nx"));
  const int status = finish(child);
  EXPECT_NE(fcntl(in[0], F_GETFL) & O_NONBLOCK, 0);
  close(in[1]);
  close(in[0]);
  reader.join();
  close(out[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << output.substr(0, 200);
  EXPECT_EQ(fileBytes(errorsPath()), "");
  EXPECT_TRUE(output.starts_with("Enter the filename: \nAvailable stocks: "))
      << output.substr(0, 200);
  EXPECT_TRUE(output.ends_with("\n\n" + std::string(kWait))) << output.substr(0, 200);
  EXPECT_TRUE(polled) << "the program never waited for input";
}

}  // namespace
