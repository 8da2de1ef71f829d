#include "holdings/symbol_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <utility>

// How the exchange sort places equal symbols. Follow the table in its original order, keeping a
// queue of entries for each symbol: an entry joins the back of its own symbol's queue, and moves
// the front of every larger symbol's queue to that queue's back. Each queue, read from the front,
// is the order in which the exchange sort leaves that symbol's entries. For one symbol, the number
// of moves between two of its entries is the number of smaller symbols standing between them in
// the table, which a counter over positions tells; a queue that is only ever rotated and appended
// to is a circle with a moving front, so each entry's arrival is an insertion just before the
// front, and the insertions are resolved from last to first against a counter of free slots.

namespace {

// Fenwick trees over slots 1..size, stored in tree[1..size], counting units per slot.
void incrementAt(std::vector<std::uint32_t>& tree, std::size_t slot) {
  for (; slot < tree.size(); slot += slot & (~slot + 1)) ++tree[slot];
}

void decrementAt(std::vector<std::uint32_t>& tree, std::size_t slot) {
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

// A set of table positions that counts its members below a position. A bit per position, and a
// Fenwick tree over blocks of 64 positions: small enough to stay in cache for large tables.
struct PositionSet {
  explicit PositionSet(std::size_t positions)
      : bits(positions / 64 + 1, 0), blockTree(positions / 64 + 2, 0) {}
  std::vector<std::uint64_t> bits;
  std::vector<std::uint32_t> blockTree;
};

void insertPosition(PositionSet& set, std::size_t position) {
  set.bits[position / 64] |= std::uint64_t{1} << (position % 64);
  incrementAt(set.blockTree, position / 64 + 1);
}

// The number of members below `position`.
std::uint64_t countBelow(const PositionSet& set, std::size_t position) {
  const std::uint64_t lowBits = (std::uint64_t{1} << (position % 64)) - 1;
  return sumTo(set.blockTree, position / 64) +
         static_cast<std::uint64_t>(std::popcount(set.bits[position / 64] & lowBits));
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
void arrangeGroup(std::uint32_t* group, std::size_t groupSize, const PositionSet& smaller,
                  std::size_t entryCount, GroupScratch& scratch) {
  scratch.insertAt.resize(groupSize);
  std::uint64_t front = 0;
  std::uint64_t smallerBefore = countBelow(smaller, group[0]);
  for (std::size_t k = 0; k < groupSize; ++k) {
    scratch.insertAt[k] = static_cast<std::uint32_t>(front);
    const std::size_t next = k + 1 < groupSize ? group[k + 1] : entryCount;
    const std::uint64_t smallerToNext = countBelow(smaller, next);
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
    decrementAt(scratch.freeSlots, slot);
  }
  for (std::size_t t = 0; t < groupSize; ++t) {
    group[t] = scratch.circle[(front + t) % groupSize];
  }
}

// A symbol's sort key: its first seven bytes, zero-padded, as a big-endian number, then its
// length capped at 8 in the low byte. Keys order as their symbols do, and equal keys mean equal
// symbols, except among symbols of eight bytes or more, whose keys tie when they share their first
// seven bytes.
constexpr std::uint64_t kLongSymbol = 8;

std::uint64_t sortKeyOf(std::string_view symbol) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    key <<= 8;
    if (i < symbol.size()) key |= static_cast<unsigned char>(symbol[i]);
  }
  return key << 8 | std::min<std::uint64_t>(symbol.size(), kLongSymbol);
}

// Sorts `keys`, and `order` along with them, by key; equal keys keep their order. A least
// significant digit radix sort, one byte a pass, skipping the bytes that all keys share.
void radixSort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& order) {
  const std::size_t n = keys.size();
  std::vector<std::array<std::size_t, 256>> counts(8);
  for (const std::uint64_t key : keys) {
    for (std::size_t byte = 0; byte < 8; ++byte) ++counts[byte][(key >> (8 * byte)) & 0xFF];
  }
  std::vector<std::uint64_t> keyBuffer(n);
  std::vector<std::uint32_t> orderBuffer(n);
  for (std::size_t byte = 0; byte < 8; ++byte) {
    std::array<std::size_t, 256>& offsets = counts[byte];
    if (offsets[(keys[0] >> (8 * byte)) & 0xFF] == n) continue;
    std::size_t total = 0;
    for (std::size_t& count : offsets) total += std::exchange(count, total);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t to = offsets[(keys[i] >> (8 * byte)) & 0xFF]++;
      keyBuffer[to] = keys[i];
      orderBuffer[to] = order[i];
    }
    keys.swap(keyBuffer);
    order.swap(orderBuffer);
  }
}

// Returns the entry indices sorted by symbol, each run of equal symbols in table order, and marks
// in `startsGroup` the first index of each run.
std::vector<std::uint32_t> groupBySymbol(std::size_t n, const std::string_view symbols[],
                                         std::vector<bool>& startsGroup) {
  std::vector<std::uint64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = sortKeyOf(symbols[i]);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  radixSort(keys, order);

  startsGroup.assign(n, false);
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start + 1;
    while (end < n && keys[end] == keys[start]) ++end;
    startsGroup[start] = true;
    if ((keys[start] & 0xFF) == kLongSymbol && end - start > 1) {
      // Long symbols that share their first seven bytes: order them by the whole symbol.
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                order.begin() + static_cast<std::ptrdiff_t>(end),
                [symbols](std::uint32_t a, std::uint32_t b) {
                  const int c = symbols[a].compare(symbols[b]);
                  return c < 0 || (c == 0 && a < b);
                });
      for (std::size_t i = start + 1; i < end; ++i) {
        startsGroup[i] = symbols[order[i]] != symbols[order[i - 1]];
      }
    }
    start = end;
  }
  return order;
}

}  // namespace

std::vector<std::uint32_t> exchangeSortOrder(std::size_t n, const std::string_view symbols[]) {
  std::vector<bool> startsGroup;
  std::vector<std::uint32_t> order = groupBySymbol(n, symbols, startsGroup);

  // Groups are visited in ascending symbol order, so when a group is arranged, `smaller` holds
  // exactly the positions of the entries with smaller symbols.
  PositionSet smaller(n);
  GroupScratch scratch;
  for (std::size_t groupStart = 0; groupStart < n;) {
    std::size_t groupEnd = groupStart + 1;
    while (groupEnd < n && !startsGroup[groupEnd]) ++groupEnd;
    if (groupEnd - groupStart > 1) {
      arrangeGroup(&order[groupStart], groupEnd - groupStart, smaller, n, scratch);
    }
    for (std::size_t k = groupStart; k < groupEnd; ++k) insertPosition(smaller, order[k]);
    groupStart = groupEnd;
  }
  return order;
}
