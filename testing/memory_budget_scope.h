#ifndef TESTING_MEMORY_BUDGET_SCOPE_H_
#define TESTING_MEMORY_BUDGET_SCOPE_H_

#include <cstdint>

#include "holdings/memory_budget.h"

// The most that the run has held at once above the level its budget started from, in bytes asked
// for: the least budget in which the same run is refused nothing. Only tests ask; the budget
// (holdings/memory_budget.cpp) keeps the figure.
std::uint64_t memoryPeak();

// Starts a memory budget of `bytes` for as long as it lives, and a budget without a limit again
// when it goes, so that one test's budget never reaches the next.
struct MemoryBudgetScope {
  explicit MemoryBudgetScope(std::uint64_t bytes) { startMemoryBudget(bytes); }
  ~MemoryBudgetScope() { startMemoryBudget(kUnlimitedMemory); }
  MemoryBudgetScope(const MemoryBudgetScope&) = delete;
  MemoryBudgetScope& operator=(const MemoryBudgetScope&) = delete;
};

#endif  // TESTING_MEMORY_BUDGET_SCOPE_H_
