#include "holdings/group_order.h"

#include <cassert>

namespace {

// Whether the `size` counted words of `group` are in order of their indices.
[[maybe_unused]] bool inIndexOrder(WordCells group, std::size_t size) {
  for (std::size_t k = 1; k < size; ++k) {
    if (indexOfCounted(wordAt(group, k - 1)) > indexOfCounted(wordAt(group, k))) return false;
  }
  return true;
}

}  // namespace

void arrangeGroup(WordCells group, std::size_t groupSize, std::uint64_t smallerInTable,
                  WordCells circle, FreeSlots& freeSlots) {
  assert(groupSize >= 2);
  assert(inIndexOrder(group, groupSize));
  assert(countOfCounted(wordAt(group, groupSize - 1)) <= smallerInTable);
  // When every smaller entry stands before the group's first, it is never rotated.
  if (countOfCounted(wordAt(group, 0)) == smallerInTable) {
    for (std::size_t k = 0; k < groupSize; ++k) {
      setWordAt(group, k, indexOfCounted(wordAt(group, k)));
    }
    return;
  }
  // Each count, once the next one is read, becomes where its entry arrives in the circle.
  std::uint64_t front = 0;
  for (std::size_t k = 0; k < groupSize; ++k) {
    const std::uint64_t word = wordAt(group, k);
    const std::uint64_t smallerToNext =
        k + 1 < groupSize ? countOfCounted(wordAt(group, k + 1)) : smallerInTable;
    const std::uint64_t moves = smallerToNext - countOfCounted(word);
    setWordAt(group, k, countedWord(front, indexOfCounted(word)));
    front = (front + 1 + moves) % (k + 1);
  }

  freeAll(freeSlots, groupSize);
  for (std::size_t k = groupSize; k-- > 0;) {
    const std::uint64_t arrival = wordAt(group, k);
    setWordAt(circle, takeFree(freeSlots, countOfCounted(arrival)), indexOfCounted(arrival));
  }
  const auto split = static_cast<std::size_t>(front);
  copyWords(group, cellsFrom(circle, split), groupSize - split);
  copyWords(cellsFrom(group, groupSize - split), circle, split);
}

void placeSortedGroup(SortedGroups& groups, WordCells group, std::size_t size, std::size_t at,
                      std::uint64_t key, WordCells spare) {
  assert(size >= 1);
  const int indexBits = groups.indexBits;
  if (size == 1) {
    setWordAt(group, 0, keyedWord(key, indexOfWord(wordAt(group, 0), indexBits), indexBits));
    return;
  }
  for (std::size_t k = 0; k < size; ++k) {
    setWordAt(group, k, countedOfCounting(wordAt(group, k), indexBits));
  }
  // Exactly `at` entries have smaller keys.
  arrangeGroup(group, size, at, spare, groups.freeSlots);
  for (std::size_t k = 0; k < size; ++k) {
    setWordAt(group, k, keyedWord(key, wordAt(group, k), indexBits));
  }
}
