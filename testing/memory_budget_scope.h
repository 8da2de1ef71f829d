#ifndef TESTING_MEMORY_BUDGET_SCOPE_H_
#define TESTING_MEMORY_BUDGET_SCOPE_H_

#include <cstdint>

#include "holdings/memory_budget.h"

// Starts a memory budget of `bytes` for as long as it lives, and a budget without a limit again
// when it goes, so that one test's budget never reaches the next.
struct MemoryBudgetScope {
  explicit MemoryBudgetScope(std::uint64_t bytes) { startMemoryBudget(bytes); }
  ~MemoryBudgetScope() { startMemoryBudget(kUnlimitedMemory); }
  MemoryBudgetScope(const MemoryBudgetScope&) = delete;
  MemoryBudgetScope& operator=(const MemoryBudgetScope&) = delete;
};

#endif  // TESTING_MEMORY_BUDGET_SCOPE_H_
