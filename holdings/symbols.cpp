#include "holdings/symbols.h"

#include <algorithm>
#include <iomanip>
#include <numeric>
#include <string>
#include <vector>

#include "holdings/console_line.h"

// How the exchange sort places equal symbols. Follow the table in its original order, keeping a
// queue of entries for each symbol: an entry joins the back of its own symbol's queue, and moves
// the front of every larger symbol's queue to that queue's back. Each queue, read from the front,
// is the order in which the exchange sort leaves that symbol's entries. For one symbol, the number
// of moves between two of its entries is the number of smaller symbols standing between them in
// the table, which a counter over positions tells; a queue that is only ever rotated and appended
// to is a circle with a moving front, so each entry's arrival is an insertion just before the
// front, and the insertions are resolved from last to first against a counter of free slots.

namespace {

// A Fenwick tree over slots 1..size, stored in tree[1..size].
void addAt(std::vector<std::uint32_t>& tree, std::size_t slot, std::uint32_t delta) {
  for (; slot < tree.size(); slot += slot & (~slot + 1)) tree[slot] += delta;
}

void removeAt(std::vector<std::uint32_t>& tree, std::size_t slot) {
  for (; slot < tree.size(); slot += slot & (~slot + 1)) --tree[slot];
}

// The sum over slots 1..slot.
std::uint64_t sumTo(const std::vector<std::uint32_t>& tree, std::size_t slot) {
  std::uint64_t sum = 0;
  for (; slot > 0; slot -= slot & (~slot + 1)) sum += tree[slot];
  return sum;
}

// The 1-based slot holding the (rank + 1)-th unit, for a tree of 0/1 counts.
std::size_t findRank(const std::vector<std::uint32_t>& tree, std::uint64_t rank) {
  const std::size_t size = tree.size() - 1;
  std::size_t step = 1;
  while (step * 2 <= size) step *= 2;
  std::size_t slot = 0;
  std::uint64_t remaining = rank + 1;
  for (; step > 0; step /= 2) {
    if (slot + step <= size && tree[slot + step] < remaining) {
      slot += step;
      remaining -= tree[slot];
    }
  }
  return slot + 1;
}

// Scratch space reused across groups of equal symbols.
struct GroupScratch {
  std::vector<std::uint32_t> insertAt;
  std::vector<std::uint32_t> freeSlots;
  std::vector<std::uint32_t> circle;
};

// Rewrites `group`, the table positions of one symbol's entries in ascending order, into the order
// the exchange sort leaves them in. `smaller` counts, by position, the entries whose symbols are
// smaller; `entryCount` is the size of the table.
void arrangeGroup(std::uint32_t* group, std::size_t groupSize,
                  const std::vector<std::uint32_t>& smaller, std::size_t entryCount,
                  GroupScratch& scratch) {
  scratch.insertAt.resize(groupSize);
  std::uint64_t front = 0;
  std::uint64_t smallerBefore = sumTo(smaller, group[0]);
  for (std::size_t k = 0; k < groupSize; ++k) {
    scratch.insertAt[k] = static_cast<std::uint32_t>(front);
    const std::size_t next = k + 1 < groupSize ? group[k + 1] : entryCount;
    const std::uint64_t smallerToNext = sumTo(smaller, next);
    const std::uint64_t moves = smallerToNext - smallerBefore;
    smallerBefore = smallerToNext;
    front = (front + 1 + moves) % (k + 1);
  }

  // A tree with every slot free: each node covers exactly its lowest set bit's worth of slots.
  scratch.freeSlots.resize(groupSize + 1);
  for (std::size_t slot = 1; slot <= groupSize; ++slot) {
    scratch.freeSlots[slot] = static_cast<std::uint32_t>(slot & (~slot + 1));
  }
  scratch.circle.resize(groupSize);
  for (std::size_t k = groupSize; k-- > 0;) {
    const std::size_t slot = findRank(scratch.freeSlots, scratch.insertAt[k]);
    scratch.circle[slot - 1] = group[k];
    removeAt(scratch.freeSlots, slot);
  }
  for (std::size_t t = 0; t < groupSize; ++t) {
    group[t] = scratch.circle[(front + t) % groupSize];
  }
}

// Moves entry order[i] of each array to index i, following the permutation's cycles in place.
void applyOrder(std::vector<std::uint32_t>& order, std::string_view symbols[],
                std::string_view companyNames[], std::int32_t shareCounts[], double sharePrices[]) {
  const auto n = static_cast<std::uint32_t>(order.size());
  for (std::uint32_t start = 0; start < n; ++start) {
    if (order[start] == start) continue;
    const std::string_view symbol = symbols[start];
    const std::string_view companyName = companyNames[start];
    const std::int32_t shareCount = shareCounts[start];
    const double sharePrice = sharePrices[start];
    std::uint32_t to = start;
    for (;;) {
      const std::uint32_t from = order[to];
      order[to] = to;
      if (from == start) {
        symbols[to] = symbol;
        companyNames[to] = companyName;
        shareCounts[to] = shareCount;
        sharePrices[to] = sharePrice;
        break;
      }
      symbols[to] = symbols[from];
      companyNames[to] = companyNames[from];
      shareCounts[to] = shareCounts[from];
      sharePrices[to] = sharePrices[from];
      to = from;
    }
  }
}

}  // namespace

void sortBySymbol(std::int32_t holdingCount, std::string_view symbols[],
                  std::string_view companyNames[], std::int32_t shareCounts[],
                  double sharePrices[]) {
  if (holdingCount < 2) return;
  const auto n = static_cast<std::size_t>(holdingCount);

  // Group the entries by symbol, each group in table order.
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::sort(order.begin(), order.end(), [symbols](std::uint32_t a, std::uint32_t b) {
    const int c = symbols[a].compare(symbols[b]);
    return c < 0 || (c == 0 && a < b);
  });

  // Groups are visited in ascending symbol order, so when a group is arranged, `smaller` holds
  // exactly the positions of the entries with smaller symbols (shifted by one: slot = position+1).
  std::vector<std::uint32_t> smaller(n + 1, 0);
  GroupScratch scratch;
  for (std::size_t groupStart = 0; groupStart < n;) {
    const std::string_view symbol = symbols[order[groupStart]];
    std::size_t groupEnd = groupStart + 1;
    while (groupEnd < n && symbols[order[groupEnd]] == symbol) ++groupEnd;
    if (groupEnd - groupStart > 1) {
      arrangeGroup(&order[groupStart], groupEnd - groupStart, smaller, n, scratch);
    }
    for (std::size_t k = groupStart; k < groupEnd; ++k)
      addAt(smaller, order[k] + std::size_t{1}, 1);
    groupStart = groupEnd;
  }

  applyOrder(order, symbols, companyNames, shareCounts, sharePrices);
}

void listSymbols(std::ostream& output, std::int32_t holdingCount,
                 const std::string_view symbols[]) {
  output << "Available stocks: ";
  endConsoleLine(output);
  endConsoleLine(output);
  output << std::left;
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (i > 0 && i % 3 == 0) endConsoleLine(output);
    output << std::setw(5) << symbols[i];
  }
}

std::int32_t findSymbol(std::istream& input, std::ostream& output, std::int32_t holdingCount,
                        const std::string_view symbols[]) {
  output << "Enter the symbol: ";
  const std::string wanted = readConsoleLine(input, output);
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (symbols[i] == wanted) return i;
  }
  return -1;
}
