#include "holdings/memory_budget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// What every block carries in front of the bytes it gives: where the system's block starts and
// how many bytes were asked for, so that freeing gives back exactly what was charged. Its size
// keeps the bytes after it at the alignment that operator new promises.
struct alignas(std::max_align_t) BlockHeader {
  void* start;
  std::size_t size;
};

// The budget's whole state: one run, one thread, one budget. Each member has its initializer, so
// the state is made before any allocation, whatever the order in which files start.
struct BudgetState {
  // The bytes asked for by the blocks held now.
  std::uint64_t held = 0;
  // What was held when the budget started, or less once blocks held then are given back.
  std::uint64_t startLevel = 0;
  // The most that may be held above startLevel; kUnlimitedMemory for no limit.
  std::uint64_t limit = kUnlimitedMemory;
  // The most that has been held above startLevel since the budget started.
  std::uint64_t peak = 0;
};

BudgetState budget;

// The header in front of the bytes that allocateBudgeted or resizeBudgeted gave.
BlockHeader* headerOf(void* bytes) {
  return std::launder(
      reinterpret_cast<BlockHeader*>(static_cast<char*>(bytes) - sizeof(BlockHeader)));
}

}  // namespace

// The exception that reports a refusal needs nothing of the budget: where the system has no
// memory left, the C++ runtime makes it in room of its own (libstdc++'s emergency pool,
// libc++abi's fallback heap; MSVC's on the stack).
void* allocateBudgeted(std::size_t size, std::size_t alignment) noexcept {
  if (size > memoryLeft()) return nullptr;
  const std::size_t extra = alignment > alignof(std::max_align_t) ? alignment : 0;
  if (size > SIZE_MAX - sizeof(BlockHeader) - extra) return nullptr;
  void* const start = std::malloc(sizeof(BlockHeader) + extra + size);
  if (start == nullptr) return nullptr;
  auto at = reinterpret_cast<std::uintptr_t>(start) + sizeof(BlockHeader);
  if (extra != 0) at = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  ::new (reinterpret_cast<void*>(at - sizeof(BlockHeader))) BlockHeader{start, size};
  budget.held += size;
  if (budget.held - budget.startLevel > budget.peak) budget.peak = budget.held - budget.startLevel;
  return reinterpret_cast<void*>(at);
}

void startMemoryBudget(std::uint64_t bytes) {
  budget.limit = bytes;
  budget.startLevel = budget.held;
  budget.peak = 0;
}

std::uint64_t memoryLeft() {
  if (budget.limit == kUnlimitedMemory) return kUnlimitedMemory;
  const std::uint64_t above = budget.held - budget.startLevel;
  return above < budget.limit ? budget.limit - above : 0;
}

// Declared for the tests, which alone ask, in testing/memory_budget_scope.h.
std::uint64_t memoryPeak();
std::uint64_t memoryPeak() { return budget.peak; }

void freeBudgeted(void* bytes) noexcept {
  if (bytes == nullptr) return;
  const BlockHeader* const header = headerOf(bytes);
  budget.held -= header->size;
  // Giving back what was held before the budget started makes no room beyond the budget.
  if (budget.held < budget.startLevel) budget.startLevel = budget.held;
  std::free(header->start);
}

void* resizeBudgeted(void* bytes, std::size_t size) noexcept {
  const BlockHeader* const header = headerOf(bytes);
  const std::size_t old = header->size;
  if (size > old && size - old > memoryLeft()) return nullptr;
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void* const start = std::realloc(header->start, sizeof(BlockHeader) + size);
  if (start == nullptr) return nullptr;
  ::new (start) BlockHeader{start, size};
  budget.held = budget.held - old + size;
  if (budget.held < budget.startLevel) budget.startLevel = budget.held;
  if (budget.held - budget.startLevel > budget.peak) budget.peak = budget.held - budget.startLevel;
  return static_cast<char*>(start) + sizeof(BlockHeader);
}
