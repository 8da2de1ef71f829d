#include "console/memory_limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

// Limits this large are what the kernel writes when none is set.
constexpr std::uint64_t kAbsurdLimit = std::uint64_t{1} << 62;

// The longest path that is looked at (more than the system opens), and the most of a file that
// is read: the files are a few lines long, and a line that does not end within this many bytes is
// taken as missing.
constexpr std::size_t kPathBytes = 8192;
constexpr std::size_t kFileBytes = 16384;

// A path built in place: the root, then parts after it. `fits` turns false once a part does not
// fit, and a path that does not fit names no file.
struct Path {
  char bytes[kPathBytes];
  std::size_t size = 0;
  bool fits = true;
};

void append(Path& path, std::string_view part) {
  if (!path.fits || part.size() >= kPathBytes - path.size) {
    path.fits = false;
    return;
  }
  std::memcpy(path.bytes + path.size, part.data(), part.size());
  path.size += part.size();
  path.bytes[path.size] = '\0';
}

// `root` followed by `/` and `relative`, as a path.
void start(Path& path, std::string_view root, std::string_view relative) {
  path.size = 0;
  path.fits = true;
  path.bytes[0] = '\0';
  append(path, root);
  if (path.size == 0 || path.bytes[path.size - 1] != '/') append(path, "/");
  append(path, relative);
}

// Reads as much of the file at `path` as fits in `buffer`; an empty view when it cannot be read.
std::string_view readFile(const Path& path, char (&buffer)[kFileBytes]) {
  if (!path.fits) return {};
  const int fd = open(path.bytes, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t size = 0;
  while (size < kFileBytes) {
    const ssize_t got = read(fd, buffer + size, kFileBytes - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(fd);
  // A line cut at the end of the buffer, and its number with it, is no line.
  if (size == kFileBytes) {
    while (size > 0 && buffer[size - 1] != '\n') --size;
  }
  return {buffer, size};
}

// The line of `text` that starts at `at`, without its line end; `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::string_view line = text.substr(at, end - at);
  at = end + 1;
  return line;
}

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
bool readLimitFile(const Path& path, std::uint64_t& value) {
  char buffer[kFileBytes];
  const std::string_view text = readFile(path, buffer);
  std::size_t at = 0;
  const std::string_view line = nextLine(text, at);
  if (text.empty()) return false;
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
bool readKeyedValue(const Path& path, std::string_view key, std::uint64_t& value) {
  char buffer[kFileBytes];
  const std::string_view text = readFile(path, buffer);
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view line = nextLine(text, at);
    if (line.starts_with(key)) return parseNumber(line.substr(key.size()), value);
  }
  return false;
}

// The value in kB of the line of `path` that starts with `key`, in bytes.
bool readKibibyteLine(const Path& path, std::string_view key, std::uint64_t& bytes) {
  std::uint64_t kibibytes = 0;
  if (!readKeyedValue(path, key, kibibytes)) return false;
  bytes = kibibytes > UINT64_MAX / 1024 ? UINT64_MAX : kibibytes * 1024;
  return true;
}

// The names of one hierarchy's files: the limit, the usage, and the key in memory.stat, with the
// blank that ends it, of the file pages that the kernel reclaims first when the group needs room.
struct GroupFiles {
  std::string_view limit;
  std::string_view usage;
  std::string_view inactiveFile;
};

constexpr GroupFiles kVersion2Files = {"/memory.max", "/memory.current", "inactive_file "};
constexpr GroupFiles kVersion1Files = {"/memory.limit_in_bytes", "/memory.usage_in_bytes",
                                       "total_inactive_file "};

// The room in the one group folder `folder`, or kNoLimit when it has no limit. Usage counts the
// page cache too; what the kernel would reclaim first, the inactive file pages, is not counted as
// used, as container runtimes count a working set.
std::uint64_t groupRoom(const Path& folder, const GroupFiles& files) {
  Path file = folder;
  std::uint64_t limit = kNoLimit;
  append(file, files.limit);
  if (!readLimitFile(file, limit) || limit == kNoLimit) return kNoLimit;
  std::uint64_t usage = 0;
  file = folder;
  append(file, files.usage);
  if (!readLimitFile(file, usage)) return kNoLimit;
  if (usage == kNoLimit) usage = limit;
  std::uint64_t inactive = 0;
  file = folder;
  append(file, "/memory.stat");
  if (readKeyedValue(file, files.inactiveFile, inactive)) {
    usage = inactive < usage ? usage - inactive : 0;
  }
  return roomUnder(limit, usage);
}

// The least room over the group `group` (a path from the hierarchy's root, starting with '/')
// under `mount` and every folder above it up to `mount` itself.
std::uint64_t leastRoom(std::string_view root, std::string_view mount, std::string_view group,
                        const GroupFiles& files) {
  Path folder;
  start(folder, root, mount);
  const std::size_t mountSize = folder.size;
  while (group.ends_with('/')) group.remove_suffix(1);
  append(folder, group);
  std::uint64_t least = kNoLimit;
  while (folder.fits) {
    least = std::min(least, groupRoom(folder, files));
    if (folder.size <= mountSize) break;
    const std::string_view below(folder.bytes + mountSize, folder.size - mountSize);
    folder.size = mountSize + below.rfind('/');
    folder.bytes[folder.size] = '\0';
  }
  return least;
}

// Whether the comma-separated list of a v1 hierarchy's controllers names the memory controller.
bool namesMemory(std::string_view controllers) {
  for (std::size_t at = 0; at <= controllers.size();) {
    const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
    if (controllers.substr(at, comma - at) == "memory") return true;
    at = comma + 1;
  }
  return false;
}

}  // namespace

std::uint64_t availableMachineBytes(std::string_view root) {
  Path path;
  start(path, root, "proc/meminfo");
  std::uint64_t bytes = 0;
  return readKibibyteLine(path, "MemAvailable:", bytes) ? bytes : kNoLimit;
}

ProcessSizes processSizes(std::string_view root) {
  Path path;
  start(path, root, "proc/self/status");
  ProcessSizes sizes;
  if (!readKibibyteLine(path, "VmSize:", sizes.addressSpace)) sizes.addressSpace = 0;
  if (!readKibibyteLine(path, "VmData:", sizes.data)) sizes.data = 0;
  return sizes;
}

std::uint64_t controlGroupRoom(std::string_view root) {
  Path path;
  start(path, root, "proc/self/cgroup");
  char buffer[kFileBytes];
  const std::string_view groups = readFile(path, buffer);
  std::uint64_t least = kNoLimit;
  for (std::size_t at = 0; at < groups.size();) {
    const std::string_view line = nextLine(groups, at);
    const std::size_t first = line.find(':');
    const std::size_t second =
        first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view group = line.substr(second + 1);
    if (line.starts_with("0::")) {
      for (const std::string_view mount : {"sys/fs/cgroup", "sys/fs/cgroup/unified"}) {
        least = std::min(least, leastRoom(root, mount, group, kVersion2Files));
      }
    } else if (namesMemory(line.substr(first + 1, second - first - 1))) {
      least = std::min(least, leastRoom(root, "sys/fs/cgroup/memory", group, kVersion1Files));
    }
  }
  return least;
}

std::uint64_t memoryRoom(std::string_view root, std::uint64_t physicalBytes,
                         ProcessLimits limits) {
  std::uint64_t room = availableMachineBytes(root);
  if (room == kNoLimit) room = physicalBytes;
  const ProcessSizes sizes = processSizes(root);
  room = std::min(room, roomUnder(limits.addressSpace, sizes.addressSpace));
  room = std::min(room, roomUnder(limits.data, sizes.data));
  return std::min(room, controlGroupRoom(root));
}
