#ifndef HOLDINGS_MEMORY_BUDGET_H_
#define HOLDINGS_MEMORY_BUDGET_H_

#include <cstddef>
#include <cstdint>

// The run's one memory budget. A program that links budget_allocator.cpp replaces the global
// allocation functions (every form of operator new and delete) with ones that charge every
// allocation made through them, by the program's own code or by the standard library for it, to
// the budget where it happens, with the number of bytes asked for, and give it back when it is
// freed. An allocation that would hold more than the budget allows, or that the system refuses,
// throws std::bad_alloc (the nothrow forms return null), which the C++ runtime makes in room of
// its own where the system has no memory left.
// Before a budget is started, allocations are counted but never refused by it. Without those
// forms linked, only what is taken through allocateBudgeted and resizeBudgeted is charged. The
// program is single-threaded, and so is the budget.

// The budget that a budget with no limit has.
inline constexpr std::uint64_t kUnlimitedMemory = UINT64_MAX;

// Starts a budget of `bytes`: from now on the run may hold at most `bytes` more than it holds
// now, and the peak starts again from what it holds now.
void startMemoryBudget(std::uint64_t bytes);

// The most the run may still take at once: the budget less what it holds above the level the
// budget started from; kUnlimitedMemory for a budget with no limit.
std::uint64_t memoryLeft();

// The bytes for `size` at `alignment` (a power of two), charged to the budget; null when the
// budget or the system refuses them. For budget_allocator.cpp.
void* allocateBudgeted(std::size_t size, std::size_t alignment) noexcept;

// Gives back bytes that allocateBudgeted gave, and what was charged for them; null is ignored.
void freeBudgeted(void* bytes) noexcept;

// Makes the block `bytes`, which allocateBudgeted gave at the plain alignment, hold `size` bytes,
// keeping its first bytes, as the C library's realloc does (which grows a large block without
// copying it where it can), charging or giving back the difference, and returns where it now
// is; null, leaving the block as it was, when the budget or the system refuses.
void* resizeBudgeted(void* bytes, std::size_t size) noexcept;

// Gives back a block that allocateBudgeted or resizeBudgeted gave, as an owner's deleter.
struct FreeBudgeted {
  void operator()(void* bytes) const noexcept { freeBudgeted(bytes); }
};

#endif  // HOLDINGS_MEMORY_BUDGET_H_
