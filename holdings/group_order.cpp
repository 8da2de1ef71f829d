#include "holdings/group_order.h"

#include <algorithm>
#include <cassert>

void arrangeGroup(std::uint64_t* group, std::size_t groupSize, std::uint64_t smallerInTable,
                  std::uint64_t* circle, FreeSlots& freeSlots) {
  assert(groupSize >= 2);
  assert(std::is_sorted(group, group + groupSize, [](std::uint64_t a, std::uint64_t b) {
    return indexOfCounted(a) < indexOfCounted(b);
  }));
  assert(countOfCounted(group[groupSize - 1]) <= smallerInTable);
  // When every smaller entry stands before the group's first, it is never rotated.
  if (countOfCounted(group[0]) == smallerInTable) {
    for (std::size_t k = 0; k < groupSize; ++k) group[k] = indexOfCounted(group[k]);
    return;
  }
  // Each count, once the next one is read, becomes where its entry arrives in the circle.
  std::uint64_t front = 0;
  for (std::size_t k = 0; k < groupSize; ++k) {
    const std::uint64_t smallerToNext =
        k + 1 < groupSize ? countOfCounted(group[k + 1]) : smallerInTable;
    const std::uint64_t moves = smallerToNext - countOfCounted(group[k]);
    group[k] = countedWord(front, indexOfCounted(group[k]));
    front = (front + 1 + moves) % (k + 1);
  }

  freeAll(freeSlots, groupSize);
  for (std::size_t k = groupSize; k-- > 0;) {
    circle[takeFree(freeSlots, countOfCounted(group[k]))] = indexOfCounted(group[k]);
  }
  const auto split = static_cast<std::size_t>(front);
  std::copy(circle + split, circle + groupSize, group);
  std::copy(circle, circle + split, group + (groupSize - split));
}

void placeSortedGroup(SortedGroups& groups, std::uint64_t* group, std::size_t size, std::size_t at,
                      std::uint64_t key, std::uint64_t* spare) {
  assert(size >= 1);
  const int indexBits = groups.indexBits;
  if (size == 1) {
    group[0] = keyedWord(key, indexOfWord(group[0], indexBits), indexBits);
    return;
  }
  for (std::size_t k = 0; k < size; ++k) group[k] = countedOfCounting(group[k], indexBits);
  // Exactly `at` entries have smaller keys.
  arrangeGroup(group, size, at, spare, groups.freeSlots);
  for (std::size_t k = 0; k < size; ++k) group[k] = keyedWord(key, group[k], indexBits);
}
