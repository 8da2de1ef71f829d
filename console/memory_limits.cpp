#include "console/memory_limits.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// Limits this large are what the kernel writes when none is set.
constexpr std::uint64_t kAbsurdLimit = std::uint64_t{1} << 62;

// Reads a decimal number at the start of `text` after blanks; false when there is none or it
// does not fit.
bool parseNumber(std::string_view text, std::uint64_t& value) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos || text[i] < '0' || text[i] > '9') return false;
  value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The number in the one-line file at `path`: "max" and absurd values are kNoLimit; false when the
// file cannot be read or holds neither.
bool readLimitFile(const std::filesystem::path& path, std::uint64_t& value) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return false;
  if (line.starts_with("max")) {
    value = kNoLimit;
    return true;
  }
  if (!parseNumber(line, value)) return false;
  if (value >= kAbsurdLimit) value = kNoLimit;
  return true;
}

// The number on the first line of `path` that starts with `key`, after the key and any blanks;
// false when there is no such line or it holds no number.
bool readKeyedValue(const std::filesystem::path& path, std::string_view key, std::uint64_t& value) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.starts_with(key)) return parseNumber(std::string_view(line).substr(key.size()), value);
  }
  return false;
}

// The value in kB of the line of `path` that starts with `key`, in bytes.
bool readKibibyteLine(const std::filesystem::path& path, std::string_view key,
                      std::uint64_t& bytes) {
  std::uint64_t kibibytes = 0;
  if (!readKeyedValue(path, key, kibibytes)) return false;
  bytes = kibibytes > UINT64_MAX / 1024 ? UINT64_MAX : kibibytes * 1024;
  return true;
}

// The names of one hierarchy's files: the limit, the usage, and the key in memory.stat, with the
// blank that ends it, of the file pages that the kernel reclaims first when the group needs room.
struct GroupFiles {
  const char* limit;
  const char* usage;
  const char* inactiveFile;
};

constexpr GroupFiles kVersion2Files = {"memory.max", "memory.current", "inactive_file "};
constexpr GroupFiles kVersion1Files = {"memory.limit_in_bytes", "memory.usage_in_bytes",
                                       "total_inactive_file "};

// The least room over the group folder `group` under `mount` and every folder above it up to
// `mount` itself. Usage counts the page cache too; what the kernel would reclaim first, the
// inactive file pages, is not counted as used, as container runtimes count a working set.
std::uint64_t leastRoom(const std::filesystem::path& mount, const std::string& group,
                        const GroupFiles& files) {
  std::uint64_t least = kNoLimit;
  for (std::filesystem::path below = std::filesystem::path(group).relative_path();;
       below = below.parent_path()) {
    const std::filesystem::path folder = mount / below;
    std::uint64_t limit = kNoLimit;
    std::uint64_t usage = 0;
    if (readLimitFile(folder / files.limit, limit) && limit != kNoLimit &&
        readLimitFile(folder / files.usage, usage)) {
      if (usage == kNoLimit) usage = limit;
      std::uint64_t inactive = 0;
      if (readKeyedValue(folder / "memory.stat", files.inactiveFile, inactive)) {
        usage = inactive < usage ? usage - inactive : 0;
      }
      least = std::min(least, roomUnder(limit, usage));
    }
    if (below.empty()) break;
  }
  return least;
}

}  // namespace

std::uint64_t availableMachineBytes(const std::filesystem::path& root) {
  std::uint64_t bytes = 0;
  return readKibibyteLine(root / "proc/meminfo", "MemAvailable:", bytes) ? bytes : kNoLimit;
}

ProcessSizes processSizes(const std::filesystem::path& root) {
  ProcessSizes sizes;
  const std::filesystem::path status = root / "proc/self/status";
  if (!readKibibyteLine(status, "VmSize:", sizes.addressSpace)) sizes.addressSpace = 0;
  if (!readKibibyteLine(status, "VmData:", sizes.data)) sizes.data = 0;
  return sizes;
}

std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used) {
  if (limit == kNoLimit) return kNoLimit;
  return used >= limit ? 0 : limit - used;
}

std::uint64_t controlGroupRoom(const std::filesystem::path& root) {
  std::ifstream groups(root / "proc/self/cgroup");
  std::string line;
  std::uint64_t least = kNoLimit;
  while (std::getline(groups, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.starts_with("0::")) {
      for (const char* mount : {"sys/fs/cgroup", "sys/fs/cgroup/unified"}) {
        least = std::min(least, leastRoom(root / mount, path, kVersion2Files));
      }
      continue;
    }
    // A v1 hierarchy names its controllers separated by commas.
    bool memory = false;
    for (std::size_t at = 0; at <= controllers.size();) {
      std::size_t comma = controllers.find(',', at);
      if (comma == std::string_view::npos) comma = controllers.size();
      if (controllers.substr(at, comma - at) == "memory") memory = true;
      at = comma + 1;
    }
    if (memory) {
      least = std::min(least, leastRoom(root / "sys/fs/cgroup/memory", path, kVersion1Files));
    }
  }
  return least;
}
