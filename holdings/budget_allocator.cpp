// Every form of the global operator new and delete, replaced so that each allocation made through
// them is charged to the run's memory budget where it happens (memory_budget.h). The program links
// this file; a test or tool that wants its allocations charged links it too.

#include <cstddef>
#include <new>

#include "holdings/memory_budget.h"

namespace {

// Requests from new-expressions end in one call to allocateBudgeted, and releases in one call to
// freeBudgeted, whichever overload the compiler picks. The throwing forms go through takeOrThrow,
// which turns a null result into std::bad_alloc, while the nothrow forms hand the null back. Since
// the delete forms pass on the pointer alone, a block must have come from the matching allocator,
// whatever its size or alignment.
constexpr std::size_t kPlain = alignof(std::max_align_t);

// std::align_val_t is a scoped enumeration, so it needs an explicit cast; align_val_t{64} becomes
// 64.
std::size_t alignmentOf(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

void* takeOrThrow(std::size_t size, std::size_t alignment) {
  void* const bytes = allocateBudgeted(size, alignment);
  if (bytes == nullptr) throw std::bad_alloc();
  return bytes;
}

}  // namespace

void* operator new(std::size_t size) { return takeOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return takeOrThrow(size, kPlain); }
// Calls allocateBudgeted directly, since an exception leaving a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateBudgeted(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateBudgeted(size, kPlain);
}
// Chosen for types aligned more strictly than plain new guarantees, such as one declared
// alignas(64).
void* operator new(std::size_t size, std::align_val_t alignment) {
  return takeOrThrow(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return takeOrThrow(size, alignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateBudgeted(size, alignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateBudgeted(size, alignmentOf(alignment));
}

void operator delete(void* bytes) noexcept { freeBudgeted(bytes); }
void operator delete[](void* bytes) noexcept { freeBudgeted(bytes); }
// The size the compiler supplies is left unnamed because freeBudgeted takes only the pointer.
void operator delete(void* bytes, std::size_t) noexcept { freeBudgeted(bytes); }
void operator delete[](void* bytes, std::size_t) noexcept { freeBudgeted(bytes); }
// Runs when a constructor throws inside a new (std::nothrow) expression; an ordinary
// delete-expression does not choose it.
void operator delete(void* bytes, const std::nothrow_t&) noexcept { freeBudgeted(bytes); }
void operator delete[](void* bytes, const std::nothrow_t&) noexcept { freeBudgeted(bytes); }
void operator delete(void* bytes, std::align_val_t) noexcept { freeBudgeted(bytes); }
void operator delete[](void* bytes, std::align_val_t) noexcept { freeBudgeted(bytes); }
void operator delete(void* bytes, std::size_t, std::align_val_t) noexcept { freeBudgeted(bytes); }
void operator delete[](void* bytes, std::size_t, std::align_val_t) noexcept { freeBudgeted(bytes); }
void operator delete(void* bytes, std::align_val_t, const std::nothrow_t&) noexcept {
  freeBudgeted(bytes);
}
void operator delete[](void* bytes, std::align_val_t, const std::nothrow_t&) noexcept {
  freeBudgeted(bytes);
}
