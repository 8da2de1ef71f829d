// Runs the built program where the machine misbehaves: under address-space limits, on a line
// that does not fit in memory, on a file that cannot be read, with output that cannot be
// written, and with more typed input than it needs. Every run must still end normally, with one
// error line and the wait where it cannot go on, and never write to standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/statfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "console/memory_limits.h"
#include "testing/dialogue_model.h"
#include "testing/file_bytes.h"
#include "testing/holdings_generator.h"
#include "tests/program_runner.h"
#include "tests/sanitizers.h"
#include "tests/system_calls.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::string_view kWait = "Press any key to continue . . . \n";

ProgramResult run(const std::string& folder, const std::string& typed, RunOptions options = {}) {
  return runProgram({HOLDING_VALUE_PROGRAM}, folder, typed, options);
}

// The text itself when it is short enough to read in a failure message, otherwise its size.
std::string shown(const std::string& text) {
  if (text.size() <= 2048) return text;
  std::string size = std::to_string(text.size());
  return size.insert(0, 1, '(').append(" bytes)");
}

class MemoryLimitTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef HOLDING_VALUE_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves large address ranges, so an address-space limit "
                    "says nothing about the program built with it";
#endif
  }
};

// One run under an address-space limit, in MiB, against the same run without one: it must either
// write what the unlimited run writes, or end with status 253 and, where its step was refused,
// that step's one error line, then the wait. The largest limits of each file leave room for the
// whole run.
struct AddressSpaceCase {
  std::uint64_t mebibytes;
  bool mustReport;
};

void PrintTo(const AddressSpaceCase& c, std::ostream* out) { *out << c.mebibytes << " MiB"; }

std::string limitName(const testing::TestParamInfo<AddressSpaceCase>& c) {
  return std::to_string(c.param.mebibytes) + "MiB";
}

class AddressSpaceLimitTest : public MemoryLimitTest,
                              public testing::WithParamInterface<AddressSpaceCase> {
 protected:
  // A limit under which the run must report says so only where the machine and the test's
  // control groups leave at least as much: otherwise they, not the limit, refuse the run.
  void SetUp() override {
    MemoryLimitTest::SetUp();
    if (IsSkipped() || !GetParam().mustReport) return;
    const std::uint64_t limit = GetParam().mebibytes * kMiB;
    const std::uint64_t room = memoryRoom("/", kNoLimit, ProcessLimits{});
    if (room < limit) {
      GTEST_SKIP() << "the machine or a control group leaves " << room / kMiB
                   << " MiB, less than the " << GetParam().mebibytes
                   << " MiB under which the run must report";
    }
  }

  // `whole` is what the run writes when nothing limits it.
  void expectEndsAsPromised(const std::string& typed, const std::string& whole) {
    RunOptions options;
    options.addressSpaceLimit = GetParam().mebibytes * kMiB;
    const ProgramResult limited = run(folder.path, typed, options);
    EXPECT_EQ(limited.signal, 0);
    EXPECT_EQ(limited.errors, "");
    RecordProperty("exit_status", limited.exitCode);
    if (GetParam().mustReport) {
      EXPECT_EQ(limited.exitCode, 0) << shown(limited.output);
    }
    if (limited.exitCode == 0) {
      EXPECT_TRUE(limited.output == whole) << shown(limited.output);
      return;
    }
    EXPECT_EQ(limited.exitCode, 253);
    // What the whole run writes up to the step that was refused (right after the file prompt, or
    // after the listing, say), then that step's one memory line, then the wait.
    const std::size_t error = limited.output.rfind("Error: not enough memory ");
    ASSERT_NE(error, std::string::npos) << shown(limited.output);
    EXPECT_TRUE(whole.starts_with(std::string_view(limited.output).substr(0, error)))
        << shown(limited.output);
    EXPECT_TRUE(error == 20 || limited.output[error - 1] == '\n') << shown(limited.output);
    EXPECT_TRUE(limited.output.ends_with(kWait)) << shown(limited.output);
    EXPECT_EQ(limited.output.find('\n', error), limited.output.size() - kWait.size() - 1)
        << shown(limited.output);
  }

  TemporaryFolder folder;
};

// A file that every test of a sweep reads, made once for the build in its test folder by the first
// test that needs it: under a name of its own, then renamed, so that tests running at once never
// see it half written. `make` writes it.
template <typename Make>
std::filesystem::path sharedFile(const std::string& name, Make make) {
  const std::filesystem::path folder(HOLDING_VALUE_TEST_FILES);
  const std::filesystem::path path = folder / name;
  // Outputs that earlier builds kept here, one for each build of the program, go.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().starts_with("million-")) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(folder);
  const std::filesystem::path partial = folder / (name + "." + std::to_string(getpid()));
  {
    std::ofstream file(partial, std::ios::binary);
    make(file);
  }
  std::filesystem::rename(partial, path);
  return path;
}

// The example file under address-space limits from the least the million-holdings sweep starts at
// to enough for the whole run, against the end-to-end fixture of its report.
class ExampleLimitTest : public AddressSpaceLimitTest {};

TEST_P(ExampleLimitTest, EndsAsPromised) {
  const std::filesystem::path fixtures(HOLDING_VALUE_FIXTURES);
  std::filesystem::copy_file(fixtures / "holdings.txt",
                             std::filesystem::path(folder.path) / "holdings.txt");
  expectEndsAsPromised("holdings.txt\nKO\n", fileBytes(fixtures / "expected" / "report.out"));
}

INSTANTIATE_TEST_SUITE_P(Limits, ExampleLimitTest,
                         testing::Values(AddressSpaceCase{8, false}, AddressSpaceCase{10, false},
                                         AddressSpaceCase{12, false}, AddressSpaceCase{64, true}),
                         limitName);

class MillionHoldingsLimitTest : public AddressSpaceLimitTest {};

TEST_P(MillionHoldingsLimitTest, EndsAsPromised) {
  const std::filesystem::path holdings =
      sharedFile("million.txt", [](std::ostream& file) { file << generateHoldings(1'000'000, 1); });
  std::filesystem::create_symlink(holdings, std::filesystem::path(folder.path) / "million.txt");
  std::string head(64, '\0');
  std::ifstream(holdings, std::ios::binary).read(head.data(), 64);
  const std::string symbol = head.substr(head.find('\n') + 1, head.find(' ') - head.find('\n') - 1);
  const std::string typed = "million.txt\n" + symbol + "\n";
  // What the run writes, from the plain model of a dialogue, worked out once for the sweep.
  static const std::string whole = dialogueOf(fileBytes(holdings), symbol);
  ASSERT_TRUE(whole.find("Current Value:") != std::string::npos) << "the model found no report";
  expectEndsAsPromised(typed, whole);
}

INSTANTIATE_TEST_SUITE_P(Limits, MillionHoldingsLimitTest,
                         testing::Values(AddressSpaceCase{8, false}, AddressSpaceCase{12, false},
                                         AddressSpaceCase{16, false}, AddressSpaceCase{24, false},
                                         AddressSpaceCase{32, false}, AddressSpaceCase{48, false},
                                         AddressSpaceCase{64, false}, AddressSpaceCase{80, false},
                                         AddressSpaceCase{96, false}, AddressSpaceCase{112, false},
                                         AddressSpaceCase{128, false}, AddressSpaceCase{160, true},
                                         AddressSpaceCase{256, true}),
                         limitName);

// The listing and the search need room for the longest symbols too: for a line each of them, the
// typed symbol that could equal one, and the rows they are written in.
class LongSymbolsLimitTest : public AddressSpaceLimitTest {};

TEST_P(LongSymbolsLimitTest, EndsAsPromised) {
  const std::string symbol(60 * kMiB, 'S');
  const std::filesystem::path holdings = sharedFile("long_symbols.txt", [&](std::ostream& file) {
    file << "4\nA Ay# 1 1\n";
    for (const char last : {'x', 'y', 'z'}) file << symbol << last << " Name# 2 3\n";
  });
  std::filesystem::create_symlink(holdings, std::filesystem::path(folder.path) / "long.txt");
  // The symbols in order, three to a row, the short one padded; then A's report.
  const std::string whole = "Enter the filename: \nAvailable stocks: \n\nA    " + symbol + "x" +
                            symbol + "y\n" + symbol +
                            "z\n\nEnter the symbol: \n\n"
                            "Company Name:                                        Ay\n"
                            "Number of Shares:                                     1\n"
                            "Current Price (per share):                         1.00\n"
                            "Current Value:                                     1.00\n\n" +
                            std::string(kWait);
  expectEndsAsPromised("long.txt\nA\n", whole);
}

INSTANTIATE_TEST_SUITE_P(Limits, LongSymbolsLimitTest,
                         testing::Values(AddressSpaceCase{192, false}, AddressSpaceCase{256, false},
                                         AddressSpaceCase{293, false},
                                         AddressSpaceCase{332, false}),
                         limitName);

// Limits under which the whole run goes through, with the most memory of all the tests.
INSTANTIATE_TEST_SUITE_P(HeavyLimits, LongSymbolsLimitTest,
                         testing::Values(AddressSpaceCase{384, false}, AddressSpaceCase{512, true},
                                         AddressSpaceCase{1024, true}),
                         limitName);

// Each text that a line can make long, 256 MiB of it, under an address-space limit of what the
// example file needs, a MiB more, and a share of the text: a symbol, a company name or the count line is held
// once, and the run reports within half again the file's size; a line whose symbol and name are
// both long, each half of it, within three quarters again (one keeps the line's buffer, the other
// is copied); a typed symbol only as far as it could equal one, so a long one needs nothing more;
// a typed file name whole, within three and a half times its length (its room doubles as it is
// typed, and is held twice while it moves).
struct LongTextCase {
  std::string name;
  std::string holdings;  // what the file holds before and after the long text
  std::string after;
  std::string typedBefore;  // what is typed before and after the long text
  std::string typedAfter;
  std::uint64_t quarters;  // the limit's share of the text, in quarters
  int status;
  std::string shows;  // what the run writes, among the rest
};

void PrintTo(const LongTextCase& c, std::ostream* out) { *out << c.name; }

class LongTextLimitTest : public MemoryLimitTest, public testing::WithParamInterface<LongTextCase> {};

TEST_P(LongTextLimitTest, RunsWithinItsShareOfTheText) {
  const LongTextCase& c = GetParam();
  TemporaryFolder folder;
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                             std::filesystem::path(folder.path) / "holdings.txt");
  // The least address space, to 256 KiB, in which the example file is reported.
  const auto reports = [&](std::uint64_t bytes) {
    RunOptions options;
    options.addressSpaceLimit = bytes;
    return run(folder.path, "holdings.txt\nKO\n", options).exitCode == 0;
  };
  std::uint64_t low = 0;
  std::uint64_t high = 1024 * kMiB;
  ASSERT_TRUE(reports(high));
  while (high - low > (256 << 10)) {
    const std::uint64_t middle = (low + high) / 2;
    (reports(middle) ? high : low) = middle;
  }
  const std::uint64_t example = high;
  const std::uint64_t text = 256 * kMiB;
  const bool typed = c.name.starts_with("a_typed_");
  if (!typed) {
    std::ofstream file(std::filesystem::path(folder.path) / "long.txt", std::ios::binary);
    file << c.holdings;
    if (c.name == "a_symbol_and_a_name") {
      file << std::string(text / 2, 'S') << ' ' << std::string(text / 2, 'n');
    } else {
      file << std::string(text, c.name == "a_symbol" ? 'S' : c.name == "a_name" ? 'n' : '0');
    }
    file << c.after;
  }
  const std::string typedText =
      c.typedBefore + (typed ? std::string(text, c.name == "a_typed_name" ? 'f' : 'K') : "") +
      c.typedAfter;
  RunOptions options;
  // A MiB more than the example needs, so that where the system puts things matters not.
  options.addressSpaceLimit = example + kMiB + text * c.quarters / 4;
  const ProgramResult result = run(folder.path, typedText, options);
  EXPECT_EQ(result.exitCode, c.status) << shown(result.output);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find(c.shows), std::string::npos) << shown(result.output);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LongTextLimitTest,
    testing::Values(
        LongTextCase{"a_symbol", "2\n", " Name# 3 1.5\nONE Only# 2 3\n", "long.txt\nONE\n", "", 6,
                     0, "6.00"},
        LongTextCase{"a_name", "2\nBIG ", "# 3 1.5\nONE Only# 2 3\n", "long.txt\nBIG\n", "", 6, 0,
                     "4.50"},
        LongTextCase{"a_symbol_and_a_name", "2\n", "# 3 1.5\nONE Only# 2 3\n", "long.txt\nONE\n",
                     "", 7, 0, "6.00"},
        LongTextCase{"the_count_line", "", "1\nONE Only# 2 3\n", "long.txt\nONE\n", "", 6, 0,
                     "6.00"},
        LongTextCase{"a_typed_symbol", "", "", "holdings.txt\n", "\n", 0, 254,
                     "Error: Stock symbol not found\n"},
        LongTextCase{"a_typed_name", "", "", "", "\nKO\n", 14, 255, "Error: failed to open fff"}),
    [](const testing::TestParamInfo<LongTextCase>& c) { return c.param.name; });

TEST_F(MemoryLimitTest, ARecordLineLongerThanTheMemoryLeftIsAMemoryError) {
  TemporaryFolder folder;
  {
    std::ofstream file(std::filesystem::path(folder.path) / "long.txt", std::ios::binary);
    file << "1\nBIG ";
    const std::string chunk(kMiB, 'N');
    for (int i = 0; i < 300; ++i) file << chunk;
    file << "# 5 2.5\n";
  }
  RunOptions options;
  options.addressSpaceLimit = 200 * kMiB;
  const ProgramResult result = run(folder.path, "long.txt\nBIG\n", options);
  EXPECT_EQ(result.exitCode, 253);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "Enter the filename: Error: not enough memory to read long.txt\n" + std::string(kWait));
}

// The deepest paths of a run, on the smallest stack that a program writing one line with
// iostreams runs on: ordering a million generated holdings (the radix sort's passes, one below the
// other), then symbols that tie on their first seven bytes (the plain sort of the long ones), and
// listing them all. Each writes what the plain model of a dialogue says. Only the
// environment that the run needs is given: its strings stand on the stack too.
TEST(SmallStackTest, LargeFilesRunAsWithAWholeStack) {
#ifdef HOLDING_VALUE_ASAN
  GTEST_SKIP() << "AddressSanitizer needs a stack of its own far beyond 16 KiB";
#endif
  TemporaryFolder folder;
  const std::filesystem::path holdings =
      sharedFile("million.txt", [](std::ostream& file) { file << generateHoldings(1'000'000, 1); });
  std::filesystem::create_symlink(holdings, std::filesystem::path(folder.path) / "million.txt");
  std::string longSymbols = "30000\n";
  for (int i = 0; i < 30000; ++i) {
    longSymbols += "SYMBOL" + std::to_string(i * 7919 % 97) + (i % 3 == 0 ? "" : "X") + " Co " +
                   std::to_string(i % 5) + "# " + std::to_string(i) + " 1.5\n";
  }
  std::ofstream(std::filesystem::path(folder.path) / "long.txt", std::ios::binary) << longSymbols;
  const std::string million = fileBytes(holdings);
  const std::tuple<const char*, const std::string*, const char*> runs[] = {
      {"million.txt", &million, "AAA"}, {"long.txt", &longSymbols, "SYMBOL5X"}};
  for (const auto& [name, file, symbol] : runs) {
    const std::string typed = std::string(name) + "\n" + symbol + "\n";
    RunOptions small;
    small.onlyThatEnvironment = true;
    small.stackLimit = 16 << 10;
    const ProgramResult result = run(folder.path, typed, small);
    // What the run writes, from the plain model of a dialogue.
    const std::string expected = dialogueOf(*file, symbol);
    EXPECT_EQ(result.signal, 0) << typed;
    EXPECT_EQ(result.exitCode, expected.ends_with("not found\n" + std::string(kWait)) ? 254 : 0)
        << typed;
    EXPECT_TRUE(result.output == expected) << typed << shown(result.output);
    EXPECT_EQ(result.errors, "");
  }
}

// The writer of a pipe made at `path`, a child process: it sends `chunks`, each once the reader
// has taken all of the one before, then either goes on sending for ever (`endless`) or stalls
// without closing the pipe. It is killed when this goes.
struct PipeWriter {
  PipeWriter(const std::string& path, const std::vector<std::string>& chunks, bool endless) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    pid = fork();
    if (pid != 0) return;
    endWithTheTest();
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    // Each chunk only once the program has taken the one before, so that it reads them apart.
    for (const std::string& chunk : chunks) {
      if (write(fd, chunk.data(), chunk.size()) < 0 || !readerTookAll(fd)) _exit(1);
    }
    const std::string more(1 << 16, 'x');
    while (endless && write(fd, more.data(), more.size()) > 0) {
    }
    // Stalled, the pipe still open, until the test ends it.
    for (;;) pause();
  }
  ~PipeWriter() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  pid_t pid = -1;
};

// What a run on three records writes when it reports B, "Bee", 2 shares at 2.50.
std::string reportOfBee() {
  return "Enter the filename: \nAvailable stocks: \n\nA    B    C    \n\nEnter the symbol: \n\n"
         "Company Name:                                       Bee\n"
         "Number of Shares:                                     2\n"
         "Current Price (per share):                         2.50\n"
         "Current Value:                                     5.00\n"
         "\n" +
         std::string(kWait);
}

TEST(EndlessFileTest, LinesAfterTheLastRecordAreNotRead) {
  // The file is a pipe whose writer goes on for ever after three records.
  TemporaryFolder folder;
  const PipeWriter writer(folder.path + "/endless.txt",
                          {"3\nA Ay# 1 1\nB Bee# 2 2.5\nC Sea# 3 3\n"}, true);
  ASSERT_GT(writer.pid, 0);
  const ProgramResult result = run(folder.path, "endless.txt\nB\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("Company Name:                                       Bee\n"),
            std::string::npos)
      << shown(result.output);
}

// A holdings file that is a pipe whose writer sends `chunks`, each once the program has read the
// one before, and then stalls without closing it: the run must end as soon as the records are in.
struct StalledPipeCase {
  std::string name;
  std::vector<std::string> chunks;
};

void PrintTo(const StalledPipeCase& c, std::ostream* out) { *out << c.name; }

class StalledPipeTest : public testing::TestWithParam<StalledPipeCase> {};

TEST_P(StalledPipeTest, TheRunEndsOnceTheRecordsAreIn) {
  TemporaryFolder folder;
  const PipeWriter writer(folder.path + "/stalled.txt", GetParam().chunks, false);
  ASSERT_GT(writer.pid, 0);
  const ProgramResult result = run(folder.path, "stalled.txt\nB\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, reportOfBee());
}

// A record longer than the read buffer keeps that buffer as its own, and the file reads on in a
// new one: the records after it, already in, are found there without waiting for more.
std::string afterALongRecord() {
  return "3\nA " + std::string(300'000, 'n') + "# 1 1\nB Bee# 2 2.5\nC Sea# 3 3\n";
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, StalledPipeTest,
    testing::Values(StalledPipeCase{"stalls_after_the_records",
                                    {"3\nA Ay# 1 1\nB Bee# 2 2.5\nC Sea# 3 3\nD more to come"}},
                    StalledPipeCase{"a_record_at_a_time",
                                    {"3\n", "A Ay# 1 1\n", "B Bee# 2 2.5\n", "C Sea# 3 3\n"}},
                    StalledPipeCase{"lines_cut_anywhere",
                                    {"3", "\nA A", "y# 1 1\nB Bee# 2 ", "2.5\nC Sea# 3 3", "\n"}},
                    StalledPipeCase{"stalls_after_a_long_record", {afterALongRecord()}},
                    // The buffer that a long record keeps has one byte of the next record after
                    // it, which the new buffer takes along.
                    StalledPipeCase{"a_byte_after_a_long_record",
                                    {"3\nA " + std::string(300'000, 'n') + "# 1 1\nB",
                                     " Bee# 2 2.5\nC Sea# 3 3\n"}}),
    [](const testing::TestParamInfo<StalledPipeCase>& c) { return c.param.name; });

// Where a test can make a memory control group of its own: the folder to make it in and the
// names of its limit file and of the file that a process joins it by; or why it cannot.
struct GroupPlace {
  std::filesystem::path parent;
  std::string limitFile;
  std::string why;  // empty when the place can be used
};

// The folder of this process's group in the cgroup v1 memory hierarchy, where there is one;
// otherwise, in the v2 hierarchy, the folder above this process's group (a v2 group that holds
// processes has no children with controllers of their own, so the new group stands beside this
// process's one), or the root, where that folder gives its groups the memory controller.
GroupPlace memoryGroupPlace() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  std::string version2;
  while (std::getline(groups, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    if (line.starts_with("0::")) version2 = line.substr(3);
    std::istringstream controllers(line.substr(first + 1, second - first - 1));
    std::string controller;
    bool memory = false;
    while (std::getline(controllers, controller, ',')) memory = memory || controller == "memory";
    if (!memory) continue;
    const std::filesystem::path folder =
        std::filesystem::path("/sys/fs/cgroup/memory") /
        std::filesystem::path(line.substr(second + 1)).relative_path();
    if (std::filesystem::exists(folder / "memory.limit_in_bytes")) {
      return {folder, "memory.limit_in_bytes", ""};
    }
  }
  if (version2.empty()) return {{}, "", "this process is in no memory control group hierarchy"};
  for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
    const std::filesystem::path own =
        std::filesystem::path(mount) / std::filesystem::path(version2).relative_path();
    if (!std::filesystem::exists(own / "cgroup.procs")) continue;
    // The new group stands beside this one, or below the root, whose processes do not keep
    // its children from controllers; the folder it stands in must give them the memory one.
    const bool root = std::filesystem::path(version2).relative_path().empty();
    const std::filesystem::path parent = root ? own : own.parent_path();
    std::ifstream given(parent / "cgroup.subtree_control");
    std::string controller;
    bool memory = false;
    while (given >> controller) memory = memory || controller == "memory";
    if (memory) return {parent, "memory.max", ""};
    return {{},
            "",
            "the cgroup v2 folder " + parent.string() +
                " does not give its groups the memory controller"};
  }
  return {{}, "", "the cgroup v2 group " + version2 + " is not under /sys/fs/cgroup"};
}

// A control group made by a test, removed on every way out of it.
struct ControlGroup {
  std::filesystem::path folder;
  ~ControlGroup() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove(folder, ignored);
  }
};

// Whether `folder` is on a disk, where a file's pages are cache that the kernel can reclaim (in
// a file system in memory, tmpfs, they count against a limit and cannot be).
bool onADisk(const std::filesystem::path& folder) {
  struct statfs system {};
  return statfs(folder.c_str(), &system) == 0 && system.f_type != TMPFS_MAGIC;
}

// In a container, a memory control group that has written files is mostly page cache, which
// the kernel reclaims when it needs room: that is no reason to refuse a small file.
// Making a control group changes the machine, so the test runs only when asked for, through an
// environment variable that the test alone reads; asked for, it fails where it cannot make one.
TEST(ControlGroupTest, AGroupFullOfPageCacheStillHasRoom) {
#ifndef __linux__
  GTEST_SKIP() << "memory control groups are Linux's";
#else
  const char* const optIn = std::getenv("HOLDING_VALUE_TEST_CONTROL_GROUPS");
  if (optIn == nullptr || std::string_view(optIn) != "1") {
    GTEST_SKIP() << "it makes a memory control group on this machine: set "
                    "HOLDING_VALUE_TEST_CONTROL_GROUPS=1 to run it";
  }
  const GroupPlace place = memoryGroupPlace();
  ASSERT_TRUE(place.why.empty()) << "asked to make a memory control group, but " << place.why;
  // The cache must be a disk's: a folder of the test's own in the system's temporary folder, or
  // in the build's where that one is in memory.
  std::filesystem::path disk = std::filesystem::temp_directory_path();
  if (!onADisk(disk)) disk = std::filesystem::current_path();
  if (!onADisk(disk)) {
    GTEST_SKIP() << "neither the temporary folder nor the build folder " << disk
                 << " is on a disk, so no page cache can be made there";
  }
  ControlGroup group;
  std::error_code error;
  const std::filesystem::path made =
      place.parent / ("holding-value-test-" + std::to_string(getpid()));
  ASSERT_TRUE(std::filesystem::create_directory(made, error))
      << "asked to make a memory control group, but " << made
      << " cannot be made: " << error.message();
  group.folder = made;
  constexpr std::uint64_t kLimit = 512 * kMiB;
  std::ofstream(made / place.limitFile) << kLimit;
  std::uint64_t written = 0;
  std::ifstream(made / place.limitFile) >> written;
  ASSERT_EQ(written, kLimit) << "the group's limit was not written to " << made / place.limitFile;
  std::string pattern = (disk / "holding-value-cache-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  struct RemoveFolder {
    std::filesystem::path path;
    ~RemoveFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeFolder{folder};
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                             folder / "holdings.txt");
  // The shell joins the group, fills it with the cache of a file larger than its limit, and
  // becomes the program.
  const ProgramResult result =
      runProgram({"sh", "-c",
                  "echo $$ > \"$1/cgroup.procs\" && head -c 640M /dev/zero > cache.bin && "
                  "exec \"$0\"",
                  HOLDING_VALUE_PROGRAM, made.string()},
                 folder.string(), "holdings.txt\nKO\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exitCode, 0) << shown(result.output);
  EXPECT_NE(result.output.find("The Coca-Cola Company"), std::string::npos) << shown(result.output);
#endif
}

TEST(ReadErrorTest, AFileThatFailsToReadIsNeverTakenForItsEnd) {
  if (!std::filesystem::exists("/proc/self/mem")) {
    GTEST_SKIP() << "this system has no /proc/self/mem, the file that fails to read";
  }
  TemporaryFolder folder;
  // Reading a process's memory file at offset 0 fails with EIO.
  const ProgramResult result = run(folder.path, "/proc/self/mem\nKO\n");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "Enter the filename: Error: failed to read /proc/self/mem\n" + std::string(kWait));
}

struct LostOutputCase {
  std::string name;
  std::string typed;
  OutputTo output;
};

void PrintTo(const LostOutputCase& c, std::ostream* out) { *out << c.name; }

class LostOutputTest : public testing::TestWithParam<LostOutputCase> {};

TEST_P(LostOutputTest, ARunWhoseOutputIsLostIsNoSuccess) {
  if (GetParam().output == OutputTo::fullDevice && !std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "this system has no /dev/full, the device that is always full";
  }
  TemporaryFolder folder;
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                             std::filesystem::path(folder.path) / "holdings.txt");
  RunOptions options;
  options.output = GetParam().output;
  const ProgramResult result = run(folder.path, GetParam().typed, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 252);
  EXPECT_EQ(result.errors, "");
}

// Typed input whose reads fail, a folder opened as standard input, ends there: the name is empty
// and fails to open, and the wait ends at once.
TEST(FailingInputTest, TypedInputThatFailsToReadHasEnded) {
  TemporaryFolder folder;
  RunOptions options;
  options.inputFrom = folder.path;
  const ProgramResult result = run(folder.path, "", options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, fileBytes(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "expected" /
                                     "open_failed_empty.out"));
  EXPECT_EQ(result.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LostOutputTest,
    testing::Values(
        LostOutputCase{"report_to_a_full_disk", "holdings.txt\nKO\n", OutputTo::fullDevice},
        LostOutputCase{"not_found_to_a_full_disk", "holdings.txt\nXX\n", OutputTo::fullDevice},
        LostOutputCase{"open_failure_to_a_full_disk", "missing.txt\nKO\n", OutputTo::fullDevice},
        LostOutputCase{"report_to_a_closed_output", "holdings.txt\nKO\n", OutputTo::closed},
        LostOutputCase{"not_found_to_a_closed_output", "holdings.txt\nXX\n", OutputTo::closed},
        LostOutputCase{"open_failure_to_a_closed_output", "missing.txt\nKO\n", OutputTo::closed}),
    [](const testing::TestParamInfo<LostOutputCase>& c) { return c.param.name; });

// A run that starts with standard input or standard error closed goes on as with the stream open:
// with no input, the name is empty and fails to open; without standard error, where nothing is
// ever written, the run reports, though its holdings file takes that descriptor.
struct ClosedStreamCase {
  std::string name;
  bool inputClosed;
  std::string expected;  // the file under fixtures/expected without its ".out"
  int exitCode;
};

void PrintTo(const ClosedStreamCase& c, std::ostream* out) { *out << c.name; }

class ClosedStreamTest : public testing::TestWithParam<ClosedStreamCase> {};

TEST_P(ClosedStreamTest, TheRunEndsAsWithTheStreamOpen) {
  TemporaryFolder folder;
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                             std::filesystem::path(folder.path) / "holdings.txt");
  RunOptions options;
  options.inputClosed = GetParam().inputClosed;
  options.errorsClosed = !GetParam().inputClosed;
  const ProgramResult result = run(folder.path, "holdings.txt\nKO\n", options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  EXPECT_EQ(result.output, fileBytes(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "expected" /
                                     (GetParam().expected + ".out")));
  EXPECT_EQ(result.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedStreamTest,
    testing::Values(ClosedStreamCase{"input_closed", true, "open_failed_empty", 255},
                    ClosedStreamCase{"errors_closed", false, "report", 0}),
    [](const testing::TestParamInfo<ClosedStreamCase>& c) { return c.param.name; });

// A file-size limit on the file that standard output goes to: each write beyond it fails, as on a
// full disk, so the run goes through its wait, leaves the typed rest for the next reader and
// ends with status 252, having written exactly the output's first `limit` bytes. Three hundred
// four-byte symbols make a listing of some 1,600 bytes, past a limit of 1 KiB.
class FileSizeLimitTest : public testing::TestWithParam<std::int64_t> {};

TEST_P(FileSizeLimitTest, OutputBeyondTheLimitIsLostAndTheRunGoesOn) {
  TemporaryFolder folder;
  std::string file = "300\n";
  std::string listing;
  for (int i = 0; i < 300; ++i) {
    const std::string symbol = 'S' + std::to_string(100 + i);
    file += symbol + " Company# 1 2\n";
    if (i > 0 && i % 3 == 0) listing += "\n";
    listing += symbol + " ";
  }
  std::ofstream(std::filesystem::path(folder.path) / "many.txt", std::ios::binary) << file;
  std::string expected = "Enter the filename: \nAvailable stocks: \n\n";
  expected += listing;
  RunOptions options;
  options.fileSizeLimit = GetParam();
  options.inputThroughPipe = true;
  const ProgramResult result = run(folder.path, "many.txt\nS100\nxREST\n", options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 252);
  EXPECT_EQ(result.errors, "");
  // The wait took its one key and nothing after it.
  EXPECT_EQ(result.leftOver, "REST\n");
  EXPECT_EQ(result.output, expected.substr(0, static_cast<std::size_t>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimitTest, testing::Values(0, 1024),
                         [](const testing::TestParamInfo<std::int64_t>& c) {
                           return std::to_string(c.param) + "_bytes";
                         });

class TypedInputTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                               std::filesystem::path(folder.path) / "holdings.txt");
  }

  // Runs the program with `typed` as its standard input, a file, under a shell whose cat then
  // reads on from the offset that the program left; what cat read is the result's leftOver.
  ProgramResult runThenRead(const std::string& typed, const RunOptions& options = {}) {
    ProgramResult result =
        runProgram({"sh", "-c", "\"$0\"; status=$?; cat; exit $status", HOLDING_VALUE_PROGRAM},
                   folder.path, typed, options);
    const std::size_t wait = result.output.rfind(kWait);
    if (wait != std::string::npos) result.leftOver = result.output.substr(wait + kWait.size());
    return result;
  }

  TemporaryFolder folder;
};

// Named as the holdings file, the typed input's pipe is one stream with the file: the reader takes
// what the pipe holds, the symbol line with it, and the search then finds the input ended.
TEST_F(TypedInputTest, TheTypedInputNamedAsTheFileIsOneStreamWithIt) {
  RunOptions options;
  options.inputThroughPipe = true;
  const ProgramResult result = run(folder.path, "/dev/stdin\n1\nAB Name# 2 3\nAB\n", options);
  EXPECT_EQ(result.exitCode, 254);
  EXPECT_EQ(result.output,
            "Enter the filename: \nAvailable stocks: \n\nAB   \n\nEnter the symbol: \n\n"
            "Error: Stock symbol not found\n" +
                std::string(kWait));
}

// Files past the offsets that 32 bits hold, which the 32-bit builds read as any other. The files
// are sparse, so they cost no disk; where the file system does not keep holes, the test skips.
class LargeFileTest : public TypedInputTest {
 protected:
  // Whether `path` takes far less disk than its size.
  static bool sparse(const std::filesystem::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 &&
           static_cast<std::uint64_t>(status.st_blocks) * 512 < (std::uint64_t{1} << 20);
  }
};

// Its records are in the first 40 bytes, and the lines after them, three GiB of NUL bytes, are
// never read.
TEST_F(LargeFileTest, AHoldingsFileOfThreeGibibytesIsRead) {
  const std::filesystem::path big = std::filesystem::path(folder.path) / "big.txt";
  std::ofstream(big, std::ios::binary) << "1\nACME Acme Widget Works# 250 12.5\n";
  const ProgramResult small = run(folder.path, "big.txt\nACME\n");
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(std::uint64_t{3} << 30)), 0)
      << std::strerror(errno);
  if (!sparse(big)) GTEST_SKIP() << "the file system here keeps no holes in files";
  const ProgramResult result = run(folder.path, "big.txt\nACME\n");
  EXPECT_EQ(result.exitCode, 0) << shown(result.output);
  EXPECT_EQ(result.output, small.output);
  EXPECT_TRUE(result.output.find("Acme Widget Works") != std::string::npos);
}

// Typed input that stands five GiB into its file is read in blocks, and the file's offset is set
// back to just after the key, where the next reader goes on.
TEST_F(LargeFileTest, TypedInputBeyondFourGibibytesIsGivenBackAfterTheKey) {
  RunOptions options;
  options.inputOffset = (std::uint64_t{5} << 30) + 3;
  const ProgramResult result = runThenRead("holdings.txt\nKO\nxfurther line\n", options);
  EXPECT_EQ(result.exitCode, 0) << shown(result.output);
  EXPECT_TRUE(result.output.find("The Coca-Cola Company") != std::string::npos)
      << shown(result.output);
  EXPECT_EQ(result.leftOver, "further line\n") << shown(result.output);
}

// A typed line from a regular file is read in blocks of 64 KiB; the file's offset is then set
// back to just after what the program took, so the next reader finds all the rest. The symbol's
// line end falls one byte before the end of the second block read, on its last byte, or on the
// first byte of the next; and far beyond.
class LongTypedLineTest : public TypedInputTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(LongTypedLineTest, TheRestOfTheFileIsLeftAfterTheKey) {
  const std::string symbol(GetParam(), 'S');
  const ProgramResult result = runThenRead("holdings.txt\n" + symbol + "\nxfurther line\n");
  EXPECT_EQ(result.exitCode, 254);
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(result.output.ends_with("Error: Stock symbol not found\n" + std::string(kWait) +
                                      "further line\n"))
      << shown(result.output);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTypedLineTest,
                         testing::Values(std::size_t{65534}, std::size_t{65535}, std::size_t{65536},
                                         std::size_t{1} << 20));

// The key at the wait is one character: a UTF-8 character's bytes together. From a file, a byte
// that does not continue the character stays there, and the file's offset is left just after the
// key; from a pipe the rest is left all the same.
struct KeyCase {
  std::string name;
  std::string typed;  // after the file name and the symbol
  std::string left;
  bool throughPipe;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class RedirectedKeyTest : public TypedInputTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(RedirectedKeyTest, TheWaitTakesOneWholeCharacter) {
  const std::string typed = "holdings.txt\nKO\n" + GetParam().typed;
  ProgramResult result;
  if (GetParam().throughPipe) {
    RunOptions options;
    options.inputThroughPipe = true;
    result = run(folder.path, typed, options);
  } else {
    result = runThenRead(typed);
  }
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.leftOver, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RedirectedKeyTest,
    testing::Values(
        KeyCase{"two_bytes_from_a_file", "\xC3\xA9REST", "REST", false},
        KeyCase{"two_bytes_from_a_pipe", "\xC3\xA9REST", "REST", true},
        KeyCase{"three_bytes_from_a_file", "\xE2\x82\xACREST", "REST", false},
        KeyCase{"four_bytes_from_a_pipe", "\xF0\x9F\x98\x80REST", "REST", true},
        KeyCase{"a_cut_character_from_a_file", "\xE2\x82REST", "REST", false},
        KeyCase{"a_lead_byte_and_a_letter_from_a_file", "\xC3REST", "REST", false},
        // A lead byte that another lead byte follows: the second is not the first's.
        KeyCase{"a_lead_byte_and_another_lead_from_a_file", "\xC3\xC3\xA9REST", "\xC3\xA9REST",
                false},
        // Devanagari, whose lead byte is 0xE0.
        KeyCase{"three_bytes_after_e0_from_a_file", "\xE0\xA4\xB9REST", "REST", false},
        // A three-byte character is whole at its third byte: a fourth that looks like its
        // continuation is not taken. The lowest lead byte, 0xC0, announces one more.
        KeyCase{"a_continuation_after_three_bytes_from_a_file", "\xE2\x82\xAC\x80REST",
                "\x80REST", false},
        KeyCase{"two_bytes_after_c0_from_a_file", "\xC0\x80REST", "REST", false},
        KeyCase{"one_ascii_byte_from_a_pipe", "xREST", "REST", true},
        // A whole line after the key, for the next reader.
        KeyCase{"a_line_after_the_key_from_a_pipe", "xfurther line\n", "further line\n", true},
        KeyCase{"a_line_after_the_key_from_a_file", "xfurther line\n", "further line\n", false}),
    [](const testing::TestParamInfo<KeyCase>& c) { return c.param.name; });

}  // namespace
