// libFuzzer target: one whole dialogue with an arbitrary holdings file and arbitrary typed input.
//
// Input layout: one byte of switches, then the typed symbol up to the first newline, then the
// holdings file. Switch bit 0 types an empty file name, bit 1 types a name with a byte added
// (a file that does not exist), bit 2 ends the input without the symbol's newline.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "console/dialogue.h"
#include "holdings/memory_budget.h"

namespace {

// Enough for texts beyond the size that gets a pool block of its own (256 KiB) and the read
// buffer that holds their lines.
constexpr std::uint64_t kMemoryBudget = std::uint64_t{4} << 20;

// A folder of the fuzzer's own in the system's temporary folder (TMPDIR where it is set), made
// once and removed with what it holds when the process ends.
struct FuzzFolder {
  FuzzFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "holding-value-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;
  std::filesystem::path path;
};

// The holdings file that each input writes, in the fuzzer's own folder.
const std::string& holdingsPath() {
  static const FuzzFolder folder;
  static const std::string path = (folder.path / "holdings.txt").string();
  return path;
}

// Keeps what a dialogue writes in room taken once, before any run's budget starts, so that the
// output never competes with the run for its budget, as the program's own output does not. The
// largest input (1 MiB) lists at most a million symbols, some 6 MB.
struct HeldOutput final : std::streambuf {
  HeldOutput() : bytes(std::size_t{16} << 20) {}
  void clear() { setp(bytes.data(), bytes.data() + bytes.size()); }
  std::string_view text() const {
    return std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  }
  std::vector<char> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t switches = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t newline = rest.find('\n');
  const std::string_view symbol = rest.substr(0, newline);
  const std::string_view file =
      newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
  std::ofstream(holdingsPath(), std::ios::binary | std::ios::trunc)
      .write(file.data(), static_cast<std::streamsize>(file.size()));

  std::string typed = (switches & 1) != 0 ? "" : holdingsPath();
  if ((switches & 2) != 0) typed += 'x';
  typed += '\n';
  typed += symbol;
  if ((switches & 4) == 0) typed += '\n';

  std::istringstream input(typed);
  static HeldOutput held;
  held.clear();
  std::ostream output(&held);
  startMemoryBudget(kMemoryBudget);
  const ExitStatus status = runDialogue(input, output);
  startMemoryBudget(kUnlimitedMemory);
  std::remove(holdingsPath().c_str());
  if (!output.good()) __builtin_trap();
  // Every run ends with the one line that its status promises: the report's last, or its error.
  const std::string_view text = held.text();
  if (text.size() < 2 || text.back() != '\n') __builtin_trap();
  const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  std::string_view last(text.data() + lastStart, text.size() - 1 - lastStart);
  // A failure right after the file prompt shares the prompt's line.
  if (last.starts_with("Enter the filename: ")) last.remove_prefix(20);
  const auto ends = [&](std::initializer_list<std::string_view> starts) {
    for (const std::string_view start : starts) {
      if (last.starts_with(start)) return true;
    }
    return false;
  };
  switch (status) {
    case ExitStatus::reported: {
      // The report, then an empty line.
      const std::size_t reportLine = text.rfind('\n', lastStart - 2) + 1;
      if (!last.empty() || text.compare(reportLine, 14, "Current Value:") != 0) __builtin_trap();
      break;
    }
    case ExitStatus::fileNotRead:
      if (!ends({"Error: failed to open ", "Error: failed to read "})) __builtin_trap();
      break;
    case ExitStatus::symbolNotFound:
      if (last != "Error: Stock symbol not found") __builtin_trap();
      break;
    case ExitStatus::countOrMemoryRefused:
      if (!ends({"Error: invalid holdings count ", "Error: not enough memory "})) __builtin_trap();
      break;
    case ExitStatus::outputLost:
      // A dialogue on a stream in memory never loses its output.
      __builtin_trap();
  }
  return 0;
}
