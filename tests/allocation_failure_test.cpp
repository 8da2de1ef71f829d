// Refuses allocations of a whole dialogue one at a time: every allocation the run makes is made
// to fail in turn, once on its own and once with every later one too, as when memory runs out.
// Each run must still end as the program promises: the full dialogue, or the same dialogue up
// to one error line about memory and status -3. No refusal may escape as an exception.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "console/dialogue.h"

namespace {

// Allocations left before one is refused, or -1 for none; whether the ones after it are too.
long long allocationsLeft = -1;
bool refuseFromThenOn = false;
long long allocationsMade = 0;

void* allocate(std::size_t size) {
  ++allocationsMade;
  if (allocationsLeft == 0) {
    if (!refuseFromThenOn) allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) --allocationsLeft;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { std::free(pointer); }

namespace {

// Gives the bytes of a string made beforehand, so that typing allocates nothing.
class FixedInput : public std::streambuf {
 public:
  explicit FixedInput(std::string& bytes) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }
};

// Keeps what is written in room taken beforehand, so that writing allocates nothing.
class FixedOutput : public std::streambuf {
 public:
  explicit FixedOutput(std::size_t room) : bytes_(room, '\0') {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
  }
  std::string written() const { return std::string(pbase(), pptr()); }

 private:
  std::string bytes_;
};

// The run of `typed` with allocation `refused` (counted from 0) refused, and the ones after it
// too when `fromThenOn`; -1 refuses none.
struct DialogueRun {
  int status = 0;
  std::string output;
  long long allocations = 0;
};

DialogueRun runRefusing(const std::string& typed, long long refused, bool fromThenOn) {
  std::string typing = typed;
  FixedInput input(typing);
  FixedOutput output(std::size_t{1} << 20);
  std::istream in(&input);
  std::ostream out(&output);
  DialogueRun run;
  allocationsMade = 0;
  refuseFromThenOn = fromThenOn;
  allocationsLeft = refused;
  run.status = runDialogue(in, out, std::uint64_t{1} << 30);
  allocationsLeft = -1;
  run.allocations = allocationsMade;
  run.output = output.written();
  return run;
}

struct FileCase {
  std::string name;
  std::string holdings;
  std::string symbol;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class AllocationFailureTest : public testing::TestWithParam<FileCase> {};

TEST_P(AllocationFailureTest, EveryRefusalEndsWithOneMemoryErrorLine) {
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("holding-value-allocations-" + std::to_string(std::random_device{}()) + ".txt"))
          .string();
  std::ofstream(path, std::ios::binary) << GetParam().holdings;
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  const std::string typed = path + "\n" + GetParam().symbol + "\n";
  const DialogueRun whole = runRefusing(typed, -1, false);
  ASSERT_EQ(whole.status, 0) << whole.output;
  for (const bool fromThenOn : {false, true}) {
    for (long long refused = 0; refused < whole.allocations; ++refused) {
      SCOPED_TRACE((fromThenOn ? "from allocation " : "allocation ") + std::to_string(refused));
      DialogueRun run;
      try {
        run = runRefusing(typed, refused, fromThenOn);
      } catch (const std::bad_alloc&) {
        allocationsLeft = -1;
        ADD_FAILURE() << "the refusal escaped the dialogue";
        continue;
      }
      if (run.status == 0) {
        EXPECT_EQ(run.output, whole.output);
        continue;
      }
      EXPECT_EQ(run.status, -3) << run.output;
      const std::size_t line = run.output.rfind('\n', run.output.size() - 2) + 1;
      const std::size_t start = run.output.rfind("Error: not enough memory");
      ASSERT_NE(start, std::string::npos) << run.output;
      EXPECT_TRUE(start == line ||
                  run.output.compare(line, start - line, "Enter the filename: ") == 0)
          << run.output;
      EXPECT_EQ(run.output.compare(0, start, whole.output, 0, start), 0) << run.output;
      EXPECT_EQ(run.output.back(), '\n');
      EXPECT_EQ(run.output.find('\n', start), run.output.size() - 1) << run.output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AllocationFailureTest,
    testing::Values(FileCase{"example",
                             "4\nKO The Coca-Cola Company# 400 61.08\nAAPL Apple Inc.# 10 180\n"
                             "MSFT Microsoft Corporation# 5 410.5\nXOM Exxon# 7 1e2\n",
                             "KO"},
                    FileCase{"long_texts",
                             "3\n" + std::string(300, 'L') + " " + std::string(5000, 'n') +
                                 "# 1 2\nA Ay# 1 1\n" + std::string(70, 'M') + " Em# 2 2\n",
                             std::string(70, 'M')}),
    [](const testing::TestParamInfo<FileCase>& c) { return c.param.name; });

}  // namespace
