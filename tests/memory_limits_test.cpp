#include "console/memory_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/platform.h"
#include "tests/sanitizers.h"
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
// are still found, in both hierarchies, where the group list stays open no longer than its line.
TEST(OneFreeDescriptorTest, TheControlGroupsLimitIsStillFound) {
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
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_TRUE(first >= 0 && second < 0) << "not exactly one descriptor was free";
  EXPECT_EQ(version2, 40'000'000u);
  EXPECT_EQ(version1, 150'000'000u);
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
    root_ = std::filesystem::temp_directory_path() /
            ("holding-value-bounds-" + std::to_string(std::random_device{}()));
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
  for (const std::size_t length : {std::size_t{8200}, kLongestLine + 10, std::size_t{70000}}) {
    write("proc/self/cgroup", "0::/" + std::string(length, 'g') + "\n");
    EXPECT_EQ(controlGroupRoom(root()), kNoLimit) << length;
  }
}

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
