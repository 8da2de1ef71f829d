#include "console/memory_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "console/platform.h"
#include "tests/sanitizers.h"
#include "tests/system_calls.h"
#endif

namespace {

const std::filesystem::path kTrees = std::filesystem::path(HOLDING_VALUE_FIXTURES) / "memory";

struct LimitCase {
  std::string tree;  // a folder under fixtures/memory standing for the root
  std::uint64_t machine;
  std::uint64_t controlGroup;
  ProcessSizes sizes;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.tree; }

class MemoryLimitsTest : public testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimitsTest, ReadTheLimitsOfTheTree) {
  const std::string root = (kTrees / GetParam().tree).string();
  EXPECT_EQ(availableMachineBytes(root), GetParam().machine);
  EXPECT_EQ(controlGroupRoom(root), GetParam().controlGroup);
  const ProcessSizes sizes = processSizes(root);
  EXPECT_EQ(sizes.addressSpace, GetParam().sizes.addressSpace);
  EXPECT_EQ(sizes.data, GetParam().sizes.data);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MemoryLimitsTest,
    testing::Values(
        // MemAvailable on its third line, a v2 group at the root whose limit is "max".
        LimitCase{"none", 8'000'000ull * 1024, kNoLimit, {8000ull * 1024, 500ull * 1024}},
        // The parent group has less room than the process's own.
        LimitCase{"v2", kNoLimit, 40'000'000, {}},
        // A v1 memory hierarchy beside others; its root's limit is the kernel's "none".
        LimitCase{"v1", kNoLimit, 150'000'000, {}},
        // A group already over its limit has no room at all.
        LimitCase{"over", kNoLimit, 0, {}},
        // Groups whose usage is mostly page cache have room: their inactive file pages, here
        // and in the group above, are not counted as used. Groups truly full have little.
        LimitCase{"v2_cache", kNoLimit, 536'870'912 - (520'000'000 - 400'000'000), {}},
        LimitCase{"v2_full", kNoLimit, 536'870'912 - (536'000'000 - 1'000'000), {}},
        // v1 counts the whole hierarchy's cache under "total_inactive_file", not "inactive_file".
        LimitCase{"v1_cache", kNoLimit, 536'870'912 - (520'000'000 - 400'000'000), {}},
        LimitCase{"v1_full", kNoLimit, 536'870'912 - (536'000'000 - 1'000'000), {}},
        // Counters read at different moments can show more cache than usage: none is used.
        LimitCase{"v2_stale_cache", kNoLimit, 100'000'000, {}},
        // A limit of 2^62 - 1 is a limit; from 2^62 on it is the kernel's "none".
        LimitCase{"v2_limit_edges", kNoLimit, (std::uint64_t{1} << 62) - 2, {}},
        // The memory controller last in a v1 hierarchy's comma list.
        LimitCase{"v1_last_controller", kNoLimit, 200'000'000, {}},
        // The other hierarchies' paths stand under the memory mount too, with less room: only
        // the memory hierarchy's path counts.
        LimitCase{"v1_other_paths", kNoLimit, 200'000'000, {}},
        // v2 mounted at "unified" beside v1 controllers: both groups count, the tighter wins.
        LimitCase{"v2_unified", kNoLimit, 50'000'000, {}},
        LimitCase{"garbage", kNoLimit, kNoLimit, {}}, LimitCase{"missing", kNoLimit, kNoLimit, {}}),
    [](const testing::TestParamInfo<LimitCase>& c) { return c.param.tree; });

#ifdef __linux__
// The readers hold one descriptor at a time: with a single one free, the control group's limits
// are still found, in both hierarchies, where the group list stays open no longer than its line,
// and each figure of the machine and the process is read after the one before, in one file and
// from one file to the next.
TEST(OneFreeDescriptorTest, TheLimitsAreStillFound) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Every descriptor below the lowest free one is open, so a limit just above it leaves only it.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  const rlimit oneFree{static_cast<rlim_t>(lowestFree) + 1, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &oneFree), 0);
  const int first = dup(0);
  const int second = dup(0);
  if (first >= 0) close(first);
  if (second >= 0) close(second);
  const std::uint64_t version2 = controlGroupRoom((kTrees / "v2").string());
  const std::uint64_t version1 = controlGroupRoom((kTrees / "v1").string());
  const std::uint64_t machine = availableMachineBytes((kTrees / "none").string());
  const ProcessSizes sizes = processSizes((kTrees / "none").string());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_TRUE(first >= 0 && second < 0) << "not exactly one descriptor was free";
  EXPECT_EQ(version2, 40'000'000u);
  EXPECT_EQ(version1, 150'000'000u);
  EXPECT_EQ(machine, 8'000'000ull * 1024);
  EXPECT_EQ(sizes.addressSpace, 8000ull * 1024);
  EXPECT_EQ(sizes.data, 500ull * 1024);
}
#endif

struct RoomCase {
  std::string name;
  std::string tree;
  std::uint64_t physical;
  ProcessLimits limits;
  std::uint64_t expected;
};

void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.name; }

class MemoryRoomTest : public testing::TestWithParam<RoomCase> {};

TEST_P(MemoryRoomTest, IsTheLeastOfTheFigures) {
  const std::string root = (kTrees / GetParam().tree).string();
  EXPECT_EQ(memoryRoom(root, GetParam().physical, GetParam().limits), GetParam().expected);
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The "none" tree: 8,000,000 kB available, a process of 8,000 kB whose data is 500 kB.
INSTANTIATE_TEST_SUITE_P(
    Figures, MemoryRoomTest,
    testing::Values(
        RoomCase{"available_memory_before_physical", "none", 100 * kGiB, {}, 8'192'000'000},
        RoomCase{"physical_memory_where_none_is_told_available", "missing", kGiB, {}, kGiB},
        RoomCase{"the_address_space_less_its_size", "none", 100 * kGiB,
                 ProcessLimits{8'192'000 + 1'048'576, kNoLimit}, 1'048'576},
        RoomCase{"the_data_limit_less_its_size", "none", 100 * kGiB,
                 ProcessLimits{kNoLimit, 512'000 + 2'000}, 2'000},
        RoomCase{"the_control_group", "v2", kGiB, {}, 40'000'000},
        RoomCase{"nothing_told", "missing", kNoLimit, {}, kNoLimit}),
    [](const testing::TestParamInfo<RoomCase>& c) { return c.param.name; });

// The readers take a file one line at a time, however long the file, and keep a line of up to
// 8 KiB and 256 bytes: a longer one is taken as missing, on each side of the bound, and the
// lines after it are read on. Each case writes a tree of its own under a temporary folder.
class ReadingBoundsTest : public testing::Test {
 protected:
  static constexpr std::size_t kLongestLine = 8192 + 256;

  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "holding-value-bounds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "proc/self");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Writes `text` to the file `relative` of the tree, making its folders.
  void write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A meminfo whose MemAvailable line ends `lineEnd` bytes into the file.
  void writeMeminfo(std::size_t lineEnd) {
    const std::string line = "MemAvailable:    1000 kB\n";
    std::string filler;
    while (filler.size() + 100 < lineEnd - line.size()) filler += std::string(99, 'x') + "\n";
    filler += std::string(lineEnd - line.size() - filler.size() - 1, 'y') + "\n";
    write("proc/meminfo", filler + line);
  }
  std::string root() const { return root_.string(); }
  std::filesystem::path root_;
};

TEST_F(ReadingBoundsTest, AKeyIsReadWhereverItStandsInTheFile) {
  for (const std::size_t lineEnd : {std::size_t{100}, std::size_t{16383}, std::size_t{16384},
                                    std::size_t{16385}, std::size_t{100000}}) {
    writeMeminfo(lineEnd);
    EXPECT_EQ(availableMachineBytes(root()), 1000u * 1024) << lineEnd;
  }
}

TEST_F(ReadingBoundsTest, ALineLongerThanTheBoundIsMissingAndTheNextIsRead) {
  for (const std::size_t length : {kLongestLine - 1, kLongestLine, kLongestLine + 1,
                                   kLongestLine + 4096, std::size_t{100000}}) {
    // The key's own line padded to `length` bytes: read while it fits.
    write("proc/meminfo", "MemAvailable:    1000 kB" + std::string(length - 24, ' ') + "\n");
    EXPECT_EQ(availableMachineBytes(root()), length <= kLongestLine ? 1000u * 1024 : kNoLimit)
        << length;
    // A line too long to keep before the key's.
    write("proc/meminfo", std::string(length, 'x') + "\nMemAvailable:    2000 kB\n");
    EXPECT_EQ(availableMachineBytes(root()), 2000u * 1024) << length;
  }
}

// A v1 memory group of 20 MB whose line in /proc/self/cgroup comes after other controllers'
// long paths: its limit holds wherever the line ends.
TEST_F(ReadingBoundsTest, TheMemoryGroupIsFoundAfterAnyNumberOfOtherLines) {
  write("sys/fs/cgroup/memory/box/memory.limit_in_bytes", "20000000\n");
  write("sys/fs/cgroup/memory/box/memory.usage_in_bytes", "1000000\n");
  for (const std::size_t others :
       {std::size_t{0}, std::size_t{12}, std::size_t{13}, std::size_t{40}}) {
    std::string groups;
    for (std::size_t i = 0; i < others; ++i) {
      groups += std::to_string(i + 2) + ":cpu,cpuacct:/" + std::string(1300, 'p') + "\n";
    }
    groups += "1:memory:/box\n";
    write("proc/self/cgroup", groups);
    EXPECT_EQ(controlGroupRoom(root()), 19'000'000u) << groups.size() << " bytes";
  }
}

// Linux refuses paths longer than 4,096 bytes: a group path just under that is read; one longer
// than the paths looked at is no limit, and nothing breaks.
TEST_F(ReadingBoundsTest, AGroupPathUpToTheSystemsLongestIsRead) {
  const std::string folder = "/" + std::string(200, 'g');
  std::string nearLongest;
  while (nearLongest.size() + folder.size() < 4000) nearLongest += folder;
  write("sys/fs/cgroup" + nearLongest + "/memory.max", "30000000\n");
  write("sys/fs/cgroup" + nearLongest + "/memory.current", "10000000\n");
  write("proc/self/cgroup", "0::" + nearLongest + "\n");
  EXPECT_EQ(controlGroupRoom(root()), 20'000'000u);
  // The hierarchy's own folder has a limit: a path that does not fit names no file, not that
  // folder nor any other above the group.
  write("sys/fs/cgroup/memory.max", "10000000\n");
  write("sys/fs/cgroup/memory.current", "0\n");
  for (const std::size_t length : {std::size_t{8200}, kLongestLine + 10, std::size_t{70000}}) {
    write("proc/self/cgroup", "0::/" + std::string(length, 'g') + "\n");
    EXPECT_EQ(controlGroupRoom(root()), kNoLimit) << length;
  }
}

// A last line without a line end is a line, up to the same bound as any other.
TEST_F(ReadingBoundsTest, ALastLineWithoutItsEndIsReadUpToTheBound) {
  for (const std::size_t length : {kLongestLine - 1, kLongestLine, kLongestLine + 1}) {
    write("proc/meminfo",
          "MemTotal: 5 kB\nMemAvailable:    1000 kB" + std::string(length - 24, ' '));
    EXPECT_EQ(availableMachineBytes(root()), length <= kLongestLine ? 1000u * 1024 : kNoLimit)
        << length;
  }
}

// The root group, "/", whose limits stand at the hierarchy's mount itself, and a group written
// with a slash after it: both are read where the group's files are.
TEST_F(ReadingBoundsTest, TheRootGroupAndAGroupWithATrailingSlashAreRead) {
  write("proc/self/status", "Name:\tholding-value\nVmRSS:\t   3000 kB");
  write("sys/fs/cgroup/memory.max", "30000000\n");
  write("sys/fs/cgroup/memory.current", "10000000\n");
  write("proc/self/cgroup", "0::/\n");
  EXPECT_EQ(controlGroupRoom(root()), 20'000'000u);
  write("sys/fs/cgroup/box/memory.max", "25000000\n");
  write("sys/fs/cgroup/box/memory.current", "10000000\n");
  write("proc/self/cgroup", "0::/box/\n");
  EXPECT_EQ(controlGroupRoom(root()), 15'000'000u);
}

// Lines of the list of control groups longer than a block, short ones among them: the list is
// opened again after each line at the place where the next starts, counted across the blocks
// that line took.
TEST_F(ReadingBoundsTest, AGroupListWithLinesLongerThanABlockIsReadLineByLine) {
  std::string groups;
  for (int i = 1; i <= 3; ++i) {
    groups += std::to_string(i) + ":cpu:/" + std::string(5000, 'x') + "\n" + std::to_string(i + 3) +
              ":pids:/y\n";
  }
  write("proc/self/status", "Name:\tholding-value\nVmRSS:\t   3000 kB");
  write("proc/self/cgroup", groups + "0::/box\n");
  write("sys/fs/cgroup/box/memory.max", "30000000\n");
  write("sys/fs/cgroup/box/memory.current", "10000000\n");
  EXPECT_EQ(controlGroupRoom(root()), 20'000'000u);
}

// A group's files as the kernel might write them, malformed or at the ends of what is read: the
// room each leaves. The process holds 3,000 kB (its VmRSS), which is the usage taken where the
// group's usage holds no number.
struct GroupFileCase {
  std::string name;
  std::string limit;  // memory.max
  std::string usage;  // memory.current
  std::string stat;   // memory.stat, or empty for none
  std::uint64_t room;
};

void PrintTo(const GroupFileCase& c, std::ostream* out) { *out << c.name; }

class GroupFileTest : public ReadingBoundsTest,
                      public testing::WithParamInterface<GroupFileCase> {};

TEST_P(GroupFileTest, LeavesTheRoomItsNumbersSay) {
  const GroupFileCase& c = GetParam();
  write("proc/self/status", "Name:\tholding-value\nVmRSS:\t   3000 kB");
  write("proc/self/cgroup", "0::/box");
  write("sys/fs/cgroup/box/memory.max", c.limit);
  write("sys/fs/cgroup/box/memory.current", c.usage);
  if (!c.stat.empty()) write("sys/fs/cgroup/box/memory.stat", c.stat);
  EXPECT_EQ(controlGroupRoom(root()), c.room);
}

constexpr std::uint64_t kHeld = 3000 * 1024;

// A memory.stat of `size` bytes whose last line, without its line end, is `last`.
std::string statEndingAt(std::size_t size, const std::string& last) {
  std::string stat;
  while (stat.size() + last.size() + 8 < size) stat += "anon 5\n";
  stat += std::string(size - last.size() - stat.size() - 1, 'x') + "\n" + last;
  return stat;
}

INSTANTIATE_TEST_SUITE_P(
    Files, GroupFileTest,
    testing::Values(
        GroupFileCase{"lines_with_their_ends", "30000000\n", "10000000\n", "", 20'000'000},
        GroupFileCase{"lines_without_their_ends", "30000000", "10000000", "", 20'000'000},
        GroupFileCase{"blanks_and_a_tab_before_the_number", " \t 30000000\n", "10000000\n", "",
                      20'000'000},
        GroupFileCase{"no_limit", "max\n", "10000000\n", "", kNoLimit},
        GroupFileCase{"a_negative_limit", "-1\n", "10000000\n", "", kNoLimit},
        GroupFileCase{"a_limit_of_blanks_only", "   \n", "10000000\n", "", kNoLimit},
        GroupFileCase{"an_empty_limit_file", "", "10000000\n", "", kNoLimit},
        GroupFileCase{"a_limit_of_the_largest_64_bit_number", "18446744073709551615\n",
                      "10000000\n", "", kNoLimit},
        GroupFileCase{"a_limit_beyond_64_bits", "18446744073709551616\n", "10000000\n", "",
                      kNoLimit},
        GroupFileCase{"a_limit_of_twenty_digits", "99999999999999999999\n", "0\n", "", kNoLimit},
        GroupFileCase{"a_usage_without_a_number", "30000000\n", "none\n", "", 30'000'000 - kHeld},
        GroupFileCase{"a_negative_usage", "30000000\n", "-5\n", "", 30'000'000 - kHeld},
        GroupFileCase{"a_usage_beyond_64_bits", "30000000\n", "18446744073709551616\n", "",
                      30'000'000 - kHeld},
        GroupFileCase{"an_empty_usage_file", "30000000\n", "", "", 30'000'000 - kHeld},
        GroupFileCase{"a_usage_at_the_limit", "30000000\n", "30000000\n", "", 0},
        // Numbers at the ends of what is read: a 0, the largest 64-bit number, and "max".
        GroupFileCase{"a_usage_of_0", "30000000\n", "0\n", "", 30'000'000},
        GroupFileCase{"a_limit_of_0", "0\n", "0\n", "", 0},
        GroupFileCase{"a_usage_of_the_largest_64_bit_number", "30000000\n",
                      "18446744073709551615\n", "", 0},
        GroupFileCase{"a_usage_of_max", "30000000\n", "max\n", "", 0},
        // A usage of "max" is the whole limit, less the inactive file pages as any usage is.
        GroupFileCase{"a_usage_of_max_with_inactive_file_pages", "30000000\n", "max\n",
                      "inactive_file 4000000\n", 4'000'000},
        GroupFileCase{"a_usage_over_the_limit", "30000000\n", "40000000\n", "", 0},
        GroupFileCase{"inactive_file_pages_on_a_last_line_without_its_end", "30000000\n",
                      "10000000\n", "anon 5\ninactive_file 4000000", 24'000'000},
        GroupFileCase{"inactive_file_pages_beyond_64_bits", "30000000\n", "10000000\n",
                      "inactive_file 18446744073709551616\n", 20'000'000},
        GroupFileCase{"inactive_file_pages_without_a_number", "30000000\n", "10000000\n",
                      "inactive_file x\n", 20'000'000},
        // Files are read in blocks of 4,096 bytes: a last read of one byte, its line's last
        // digit, and one of none after a block that ends with the line.
        GroupFileCase{"a_last_read_of_one_byte", "30000000\n", "10000000\n",
                      statEndingAt(4097, "inactive_file 4000000"), 24'000'000},
        GroupFileCase{"a_line_that_ends_a_block", "30000000\n", "10000000\n",
                      statEndingAt(4096, "inactive_file 4000000"), 24'000'000}),
    [](const testing::TestParamInfo<GroupFileCase>& c) { return c.param.name; });

#ifdef __linux__
// The number that a process waiting in read shows, seen on a child that does nothing else; -1
// when the system does not tell. An emulator shows its host's numbers, not the headers' own.
long readCallNumber() {
  int ready[2];
  int never[2];
  if (pipe(ready) != 0) return -1;
  if (pipe(never) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    char byte = 0;
    _exit(::write(ready[1], &byte, 1) == 1 && read(never[0], &byte, 1) >= 0 ? 0 : 1);
  }
  long number = -1;
  char byte = 0;
  // Once the child has said it is about to read, the first call it is seen waiting in is read.
  if (child > 0 && read(ready[0], &byte, 1) == 1) {
    waitFor([&number, child] { return (number = systemCallOf(child)) >= 0; },
            [child] { return isAlive(child); });
  }
  for (const int fd : {ready[0], ready[1], never[0], never[1]}) close(fd);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return number;
}

// The descriptor on which the signal handler of the reader below says that it ran.
int handlerRan = -1;

extern "C" void sayTheHandlerRan(int) {
  const char byte = 1;
  const ssize_t ignored = ::write(handlerRan, &byte, 1);
  static_cast<void>(ignored);
}

// A read of a limit file that a caught signal interrupts is tried again, wherever the signal
// comes: before the first byte, inside the line, and right before the end of a file whose line
// has no end. The limit file is a pipe; the reader is a child process, whose handler is set
// without SA_RESTART and which says through a pipe when it ran, so that each piece is written
// only once the reader waits in read again. A reader that never ends fails the case.
struct InterruptCase {
  std::string name;
  std::vector<std::string> pieces;  // written with an interruption before each
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class InterruptedReadTest : public ReadingBoundsTest,
                            public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedReadTest, IsTriedAgainWhereverTheSignalComes) {
  const long readCall = readCallNumber();
  if (readCall < 0) GTEST_SKIP() << "this system does not show what a process waits in";
  write("proc/self/cgroup", "0::/box\n");
  write("sys/fs/cgroup/box/memory.current", "10000000\n");
  const std::string limit = root() + "/sys/fs/cgroup/box/memory.max";
  ASSERT_EQ(mkfifo(limit.c_str(), 0600), 0);
  int ran[2];
  int answer[2];
  ASSERT_EQ(pipe(ran), 0);
  ASSERT_EQ(pipe(answer), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    handlerRan = ran[1];
    struct sigaction action {};
    action.sa_handler = sayTheHandlerRan;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    const std::uint64_t room = controlGroupRoom(root());
    _exit(::write(answer[1], &room, sizeof(room)) == sizeof(room) ? 0 : 1);
  }
  close(answer[1]);
  const int fd = open(limit.c_str(), O_WRONLY);
  // A reader whose file cannot be opened for it would wait for ever.
  if (fd < 0) kill(reader, SIGKILL);
  bool interrupted = fd >= 0;
  for (const std::string& piece : GetParam().pieces) {
    char byte = 0;
    interrupted = interrupted && waitsIn(reader, readCall) && kill(reader, SIGUSR1) == 0 &&
                  read(ran[0], &byte, 1) == 1 && waitsIn(reader, readCall) &&
                  ::write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
  }
  if (fd >= 0) close(fd);
  std::uint64_t room = 0;
  const bool answered = read(answer[0], &room, sizeof(room)) == sizeof(room);
  int status = 0;
  waitpid(reader, &status, 0);
  close(answer[0]);
  close(ran[0]);
  close(ran[1]);
  ASSERT_TRUE(interrupted) << "the reader was not interrupted as planned";
  ASSERT_TRUE(answered) << "the reader did not end: status " << status;
  EXPECT_EQ(room, 20'000'000u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InterruptedReadTest,
    testing::Values(InterruptCase{"before_the_first_byte", {"30000000\n"}},
                    InterruptCase{"inside_the_line", {"3000", "0000\n"}},
                    InterruptCase{"before_the_end_of_a_line_without_its_end", {"30000000", ""}}),
    [](const testing::TestParamInfo<InterruptCase>& c) { return c.param.name; });
#endif

// A v2 group whose limit can be read but whose usage cannot (no memory.current, or a folder of
// that name) has its limit applied to what the process itself holds.
TEST_F(ReadingBoundsTest, ALimitWithoutAUsageIsAppliedToWhatTheProcessHolds) {
  write("proc/self/status", "Name:\tholding-value\nVmSize:\t   9000 kB\nVmRSS:\t   3000 kB\n");
  write("proc/self/cgroup", "0::/box\n");
  write("sys/fs/cgroup/box/memory.max", "20000000\n");
  EXPECT_EQ(controlGroupRoom(root()), 20'000'000u - 3000u * 1024);
  std::filesystem::create_directories(root_ / "sys/fs/cgroup/box/memory.current");
  EXPECT_EQ(controlGroupRoom(root()), 20'000'000u - 3000u * 1024);
  // Without even that, the limit itself is the room.
  std::filesystem::remove(root_ / "proc/self/status");
  EXPECT_EQ(controlGroupRoom(root()), 20'000'000u);
}

TEST(RoomUnderTest, IsWhatIsLeftAndNeverLess) {
  EXPECT_EQ(roomUnder(1000, 400), 600u);
  EXPECT_EQ(roomUnder(1000, 1000), 0u);
  EXPECT_EQ(roomUnder(1000, 5000), 0u);
  EXPECT_EQ(roomUnder(kNoLimit, 5000), kNoLimit);
}

TEST(AvailableMemoryTest, IsTheAddressSpaceLimitLessExactlyTheReserve) {
#ifndef __linux__
  GTEST_SKIP() << "the process's sizes are read from Linux's /proc";
#else
#ifdef HOLDING_VALUE_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves large address ranges, so an address-space limit "
                  "says nothing about the program built with it";
#endif
  // In a child, whose limit this test may change freely.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::uint64_t room = std::uint64_t{64} << 20;
    const ProcessSizes sizes = processSizes("/");
    const auto bytes = static_cast<rlim_t>(sizes.addressSpace + room);
    const rlimit limit{bytes, bytes};
    if (sizes.addressSpace == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    // An emulator such as qemu-user keeps the limit for itself and shows its own sizes.
    rlimit kept{};
    if (getrlimit(RLIMIT_AS, &kept) != 0 || kept.rlim_cur != bytes) _exit(3);
    // Where the machine or a control group leaves less room, the address space is not the bound.
    if (availableMachineBytes("/") < 2 * room || controlGroupRoom("/") < 2 * room) _exit(4);
    // The manual page's reserve, 1 MiB and a sixteenth of the room, is kept back, and no more:
    // what the process takes between the two readings of its size is far below 512 KiB.
    const std::uint64_t available = availableMemoryBytes();
    const std::uint64_t reserved = room - (std::uint64_t{1} << 20) - room / 16;
    if (available == 0 || available > reserved) _exit(1);
    _exit(available + (std::uint64_t{512} << 10) >= reserved ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) {
    GTEST_SKIP() << "the address-space limit set is not the one read back (an emulator?)";
  }
  if (WEXITSTATUS(status) == 4) {
    GTEST_SKIP() << "the machine or a control group leaves less room than the limit set";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: more than the room less the reserve; 2: the limit could not be set; 5: a larger "
         "reserve than 1 MiB and a sixteenth";
#endif
}

}  // namespace
