#include "holdings/group_order.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << kGroupCountShift) - 1;

}  // namespace

void arrangeGroup(std::uint64_t* group, std::size_t groupSize, std::uint64_t smallerInTable,
                  std::uint64_t* circle, FreeSlots& freeSlots) {
  assert(groupSize >= 2);
  assert(std::is_sorted(group, group + groupSize, [](std::uint64_t a, std::uint64_t b) {
    return (a & kIndexMask) < (b & kIndexMask);
  }));
  assert(group[groupSize - 1] >> kGroupCountShift <= smallerInTable);
  // When every smaller entry stands before the group's first, it is never rotated.
  if (group[0] >> kGroupCountShift == smallerInTable) {
    for (std::size_t k = 0; k < groupSize; ++k) group[k] &= kIndexMask;
    return;
  }
  // Each count, once the next one is read, becomes where its entry arrives in the circle.
  std::uint64_t front = 0;
  for (std::size_t k = 0; k < groupSize; ++k) {
    const std::uint64_t smallerToNext =
        k + 1 < groupSize ? group[k + 1] >> kGroupCountShift : smallerInTable;
    const std::uint64_t moves = smallerToNext - (group[k] >> kGroupCountShift);
    group[k] = front << kGroupCountShift | (group[k] & kIndexMask);
    front = (front + 1 + moves) % (k + 1);
  }

  freeAll(freeSlots, groupSize);
  for (std::size_t k = groupSize; k-- > 0;) {
    circle[takeFree(freeSlots, group[k] >> kGroupCountShift)] = group[k] & kIndexMask;
  }
  const auto split = static_cast<std::size_t>(front);
  std::copy(circle + split, circle + groupSize, group);
  std::copy(circle, circle + split, group + (groupSize - split));
}

void placeSortedGroup(SortedGroups& groups, std::uint64_t* group, std::size_t size, std::size_t at,
                      std::uint64_t key, std::uint64_t* spare) {
  assert(size >= 1);
  const int indexBits = groups.indexBits;
  const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
  if (size == 1) {
    group[0] = key << indexBits | (group[0] & indexMask);
    return;
  }
  for (std::size_t k = 0; k < size; ++k) {
    group[k] = (group[k] & indexMask) | (group[k] >> (64 - indexBits)) << kGroupCountShift;
  }
  // Exactly `at` entries have smaller keys.
  arrangeGroup(group, size, at, spare, groups.freeSlots);
  for (std::size_t k = 0; k < size; ++k) group[k] |= key << indexBits;
}
