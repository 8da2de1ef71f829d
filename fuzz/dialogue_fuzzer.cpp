// libFuzzer target: one whole dialogue with an arbitrary holdings file and arbitrary typed input.
//
// Input layout: one byte of switches, then the typed symbol up to the first newline, then the
// holdings file. Switch bit 0 types an empty file name, bit 1 types a name with a byte added
// (a file that does not exist), bit 2 ends the input without the symbol's newline.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "console/dialogue.h"
#include "holdings/memory_budget.h"

namespace {

// Enough for texts beyond the size that gets a pool block of its own (256 KiB) and the read
// buffer that holds their lines.
constexpr std::uint64_t kMemoryBudget = std::uint64_t{4} << 20;

const std::string& holdingsPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/holding-value-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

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
  std::ostringstream output;
  startMemoryBudget(kMemoryBudget);
  const ExitStatus status = runDialogue(input, output);
  startMemoryBudget(kUnlimitedMemory);
  std::remove(holdingsPath().c_str());
  if (status == ExitStatus::outputLost) __builtin_trap();
  if (output.str().rfind("Enter the filename: ", 0) != 0) __builtin_trap();
  return 0;
}
