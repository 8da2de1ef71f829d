#ifndef CONSOLE_MEMORY_LIMITS_H_
#define CONSOLE_MEMORY_LIMITS_H_

#include <cstdint>
#include <string_view>

// Readers of the Linux files that tell how much memory a process may still take. Each takes the
// folder that stands for the file system's root, so that tests can point it at a tree of their
// own. Each answers kNoLimit when its files are missing, unreadable or say there is no limit.
// Files are read one line at a time, and only the line at hand is kept: a line longer than 8 KiB
// and a bit (more than a path the system opens) is taken as missing, and the lines after it are
// read on. None of them takes memory from the heap, nor much of the stack: they read through
// fixed buffers of static storage, so that they can run before the run's memory budget exists,
// can never fail for memory, and work on a small stack. They hold one descriptor at a time, so
// that a process with a single descriptor free still finds its limits. Not for two threads at
// once.

// The answer of a reader that finds no limit.
inline constexpr std::uint64_t kNoLimit = UINT64_MAX;

// The memory available to new work on the machine, in bytes: the MemAvailable line of
// root/proc/meminfo, wherever in the file it stands.
std::uint64_t availableMachineBytes(std::string_view root);

// The sizes of this process that the kernel holds against its limits, from root/proc/self/status:
// VmSize (its address space, against RLIMIT_AS) and VmData (its data, against RLIMIT_DATA), in
// bytes; 0 where the file does not tell.
struct ProcessSizes {
  std::uint64_t addressSpace = 0;
  std::uint64_t data = 0;
};
ProcessSizes processSizes(std::string_view root);

// The room left under `limit` once `used` bytes are taken: 0 when `used` is over it, kNoLimit
// when `limit` is kNoLimit.
inline std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used) {
  if (limit == kNoLimit) return kNoLimit;
  return used >= limit ? 0 : limit - used;
}

// The room left in this process's memory control group and every group above it, the least of
// them: with cgroup v2 (the "0::PATH" line of root/proc/self/cgroup), memory.max less
// memory.current under root/sys/fs/cgroup (or its "unified" folder); with cgroup v1 (the
// "N:memory:PATH" line), memory.limit_in_bytes less memory.usage_in_bytes under
// root/sys/fs/cgroup/memory. "max", or a limit of 2^62 bytes or more, is no limit. The usage is
// taken as a working set, as container runtimes take it: less the group's inactive file pages,
// the page cache that the kernel reclaims first ("inactive_file" in the v2 memory.stat,
// "total_inactive_file" in the v1 one), and never below zero. Where a group's limit can be read
// but its usage cannot, the usage is taken as what this process holds (VmRSS of
// root/proc/self/status).
std::uint64_t controlGroupRoom(std::string_view root);

// The resource limits of the process, in bytes: its address space (RLIMIT_AS) and its data
// (RLIMIT_DATA); kNoLimit where there is none.
struct ProcessLimits {
  std::uint64_t addressSpace = kNoLimit;
  std::uint64_t data = kNoLimit;
};

// The memory the process may still take: the least of the memory available on the machine (or,
// where root/proc/meminfo does not tell, `physicalBytes`), the room under each of `limits` once
// the process's sizes are taken, and the room in its control groups; kNoLimit when nothing tells.
std::uint64_t memoryRoom(std::string_view root, std::uint64_t physicalBytes, ProcessLimits limits);

#endif  // CONSOLE_MEMORY_LIMITS_H_
