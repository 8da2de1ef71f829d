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

// The longest path that is looked at (more than the system opens), and the longest line that is
// kept of a file: a control group's line is a path and a few words. A longer line is taken as
// missing, and the lines after it are read on.
constexpr std::size_t kPathBytes = 8192;
constexpr std::size_t kLineBytes = kPathBytes + 256;

// A path built in place: the root, then parts after it (start, then append; it has no value
// before). `fits` turns false once a part does not fit, and a path that does not fit names no file.
struct Path {
  char bytes[kPathBytes];
  std::size_t size;
  bool fits;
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
  // A root that ends in '/' gets a second one, which names the same files.
  append(path, root);
  append(path, "/");
  append(path, relative);
}

// A file read one line at a time, through a block of its own, keeping only the line at hand.
struct LineReader {
  int fd = -1;
  char block[4096];
  std::size_t at = 0;
  std::size_t end = 0;
  std::uint64_t blockStart = 0;  // the offset in the file of block[0]
  char line[kLineBytes];
};

// Closes the file that `reader` reads, if any.
void closeLines(LineReader& reader) {
  if (reader.fd >= 0) close(reader.fd);
  reader.fd = -1;
  reader.at = reader.end = 0;
  reader.blockStart = 0;
}

// Opens the file at `path` for `reader`, which is closed, from its byte `offset` on; false when
// it cannot be read there. Each reading closes its file once it has its lines.
bool openLines(LineReader& reader, const Path& path, std::uint64_t offset = 0) {
  reader.fd = path.fits ? open(path.bytes, O_RDONLY | O_CLOEXEC) : -1;
  if (reader.fd >= 0 && offset != 0 &&
      lseek(reader.fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
    closeLines(reader);
  }
  reader.blockStart = offset;
  return reader.fd >= 0;
}

// The offset in the reader's file of the first byte that no line has taken yet.
std::uint64_t nextLineOffset(const LineReader& reader) { return reader.blockStart + reader.at; }

// Sets `line` to the next line of the reader's file that fits in kLineBytes, without its line
// end, and returns true; false, having closed the file, at its end or when reading fails. A last
// line without a line end is a line.
bool nextLine(LineReader& reader, std::string_view& line) {
  std::size_t size = 0;
  bool fits = true;
  bool any = false;
  while (reader.fd >= 0) {
    if (reader.at == reader.end) {
      const ssize_t got = read(reader.fd, reader.block, sizeof(reader.block));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(reader.fd);
        reader.fd = -1;
        break;
      }
      reader.blockStart += reader.end;
      reader.at = 0;
      reader.end = static_cast<std::size_t>(got);
    }
    any = true;
    const char* const from = reader.block + reader.at;
    const auto* const newline =
        static_cast<const char*>(std::memchr(from, '\n', reader.end - reader.at));
    const std::size_t part =
        static_cast<std::size_t>((newline != nullptr ? newline : reader.block + reader.end) - from);
    if (fits && part <= kLineBytes - size) {
      std::memcpy(reader.line + size, from, part);
      size += part;
    } else {
      fits = false;
    }
    reader.at += part;
    if (newline == nullptr) continue;
    ++reader.at;
    if (fits) {
      line = std::string_view(reader.line, size);
      return true;
    }
    // A line too long to keep is skipped.
    size = 0;
    fits = true;
    any = false;
  }
  if (!any || !fits) return false;
  line = std::string_view(reader.line, size);
  return true;
}

// What the probe reads with: `groupsReader` reads the list of control groups at `groupsPath`
// while `filesReader` reads the files of each group, at `filePath` in the group's folder,
// `folderPath`. Each function takes the pieces it uses; the scratch itself has static storage
// (probeScratch, below), as it is large and the probe must run on a small stack.
struct ProbeScratch {
  LineReader groupsReader;
  LineReader filesReader;
  Path groupsPath;
  Path folderPath;
  Path filePath;
};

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
bool readLimitFile(LineReader& reader, const Path& path, std::uint64_t& value) {
  std::string_view line;
  const bool read = openLines(reader, path) && nextLine(reader, line);
  closeLines(reader);
  if (!read) return false;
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
bool readKeyedValue(LineReader& reader, const Path& path, std::string_view key,
                    std::uint64_t& value) {
  bool found = false;
  std::string_view line;
  if (openLines(reader, path)) {
    while (nextLine(reader, line)) {
      if (!line.starts_with(key)) continue;
      found = parseNumber(line.substr(key.size()), value);
      break;
    }
  }
  closeLines(reader);
  return found;
}

// Sets `bytes` to the value in kB of the line of `path` that starts with `key`, in bytes; leaves
// it as it was when the file cannot be read or has no such line.
void readKibibyteLine(LineReader& reader, const Path& path, std::string_view key,
                      std::uint64_t& bytes) {
  std::uint64_t kibibytes = 0;
  if (!readKeyedValue(reader, path, key, kibibytes)) return;
  bytes = kibibytes > UINT64_MAX / 1024 ? UINT64_MAX : kibibytes * 1024;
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

// What the process itself holds in memory, from root/proc/self/status (VmRSS); 0 when it does
// not tell.
std::uint64_t residentBytes(ProbeScratch& scratch, std::string_view root) {
  start(scratch.filePath, root, "proc/self/status");
  // Left as it is where the file does not tell.
  std::uint64_t bytes = 0;
  readKibibyteLine(scratch.filesReader, scratch.filePath, "VmRSS:", bytes);
  return bytes;
}

// The room in the one group folder scratch.folderPath, or kNoLimit when it has no limit. Usage
// counts the page cache too; what the kernel would reclaim first, the inactive file pages, is not
// counted as used, as container runtimes count a working set. Where the usage cannot be read, it
// is taken as what this process holds, the least that the group holds.
std::uint64_t groupRoom(ProbeScratch& scratch, std::string_view root, const GroupFiles& files) {
  std::uint64_t limit = kNoLimit;
  scratch.filePath = scratch.folderPath;
  append(scratch.filePath, files.limit);
  if (!readLimitFile(scratch.filesReader, scratch.filePath, limit) || limit == kNoLimit)
    return kNoLimit;
  std::uint64_t usage = 0;
  scratch.filePath = scratch.folderPath;
  append(scratch.filePath, files.usage);
  if (!readLimitFile(scratch.filesReader, scratch.filePath, usage)) {
    return roomUnder(limit, residentBytes(scratch, root));
  }
  if (usage == kNoLimit) usage = limit;
  std::uint64_t inactive = 0;
  scratch.filePath = scratch.folderPath;
  append(scratch.filePath, "/memory.stat");
  if (readKeyedValue(scratch.filesReader, scratch.filePath, files.inactiveFile, inactive)) {
    usage = inactive < usage ? usage - inactive : 0;
  }
  return roomUnder(limit, usage);
}

// The least room over the group `group` (a path from the hierarchy's root, starting with '/')
// under `mount` and every folder above it up to `mount` itself.
std::uint64_t leastRoom(ProbeScratch& scratch, std::string_view root, std::string_view mount,
                        std::string_view group, const GroupFiles& files) {
  Path& folder = scratch.folderPath;
  start(folder, root, mount);
  const std::size_t mountSize = folder.size;
  // A group written with a slash after it, "/" itself among them, names the folder it would name
  // without; that folder's files are then read twice, which changes no least.
  append(folder, group);
  std::uint64_t least = kNoLimit;
  while (folder.fits) {
    least = std::min(least, groupRoom(scratch, root, files));
    if (folder.size <= mountSize) break;
    const std::string_view below(folder.bytes + mountSize, folder.size - mountSize);
    // Each file's path is made from this one, and ends where its own name does.
    folder.size = mountSize + below.rfind('/');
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

// The program is single-threaded, so one scratch serves every probe.
ProbeScratch probeScratch;

}  // namespace

std::uint64_t availableMachineBytes(std::string_view root) {
  ProbeScratch& scratch = probeScratch;
  start(scratch.filePath, root, "proc/meminfo");
  // Left as it is where the file does not tell.
  std::uint64_t bytes = kNoLimit;
  readKibibyteLine(scratch.filesReader, scratch.filePath, "MemAvailable:", bytes);
  return bytes;
}

ProcessSizes processSizes(std::string_view root) {
  ProbeScratch& scratch = probeScratch;
  ProcessSizes sizes;
  start(scratch.filePath, root, "proc/self/status");
  // A size that the file does not tell stays 0.
  readKibibyteLine(scratch.filesReader, scratch.filePath, "VmSize:", sizes.addressSpace);
  readKibibyteLine(scratch.filesReader, scratch.filePath, "VmData:", sizes.data);
  return sizes;
}

std::uint64_t controlGroupRoom(std::string_view root) {
  ProbeScratch& scratch = probeScratch;
  LineReader& groupsReader = scratch.groupsReader;
  start(scratch.groupsPath, root, "proc/self/cgroup");
  std::uint64_t least = kNoLimit;
  std::string_view line;
  // The list is closed while a line's groups are read, and opened again after that line, so that
  // the probe holds one descriptor at a time: a process with a single one free still finds its
  // limits. The line stays in the reader's buffer until the next is read.
  for (std::uint64_t offset = 0;
       openLines(groupsReader, scratch.groupsPath, offset) && nextLine(groupsReader, line);) {
    offset = nextLineOffset(groupsReader);
    closeLines(groupsReader);
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view group = line.substr(second + 1);
    if (line.starts_with("0::")) {
      for (const std::string_view mount : {"sys/fs/cgroup", "sys/fs/cgroup/unified"}) {
        least = std::min(least, leastRoom(scratch, root, mount, group, kVersion2Files));
      }
    } else if (namesMemory(line.substr(first + 1, second - first - 1))) {
      least =
          std::min(least, leastRoom(scratch, root, "sys/fs/cgroup/memory", group, kVersion1Files));
    }
  }
  // The list ends only where its reader has closed it.
  return least;
}

std::uint64_t memoryRoom(std::string_view root, std::uint64_t physicalBytes, ProcessLimits limits) {
  std::uint64_t room = availableMachineBytes(root);
  if (room == kNoLimit) room = physicalBytes;
  const ProcessSizes sizes = processSizes(root);
  room = std::min(room, roomUnder(limits.addressSpace, sizes.addressSpace));
  room = std::min(room, roomUnder(limits.data, sizes.data));
  return std::min(room, controlGroupRoom(root));
}
