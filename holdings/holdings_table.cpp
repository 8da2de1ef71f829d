#include "holdings/holdings_table.h"

#include <cstring>
#include <new>

namespace {

// Large enough that a table of short texts needs few blocks, small enough that the unused tail of
// the last block does not matter.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The four array entries, plus the most that ordering needs at once per entry: a sort key, an
// entry index and a second copy of both while they are sorted (24 bytes), with a little more for
// the marks of equal symbols and the counters over positions.
constexpr std::uint64_t kBytesPerEntry =
    sizeof(std::string_view) * 2 + sizeof(std::int32_t) + sizeof(double) + 28;

}  // namespace

std::string_view keepText(TextPool& pool, std::string_view text) {
  if (text.empty()) return {};
  char* copy;
  if (text.size() > pool.left) {
    if (text.size() >= kBlockBytes / 4) {
      // A long text gets a block of its own, so the current block's tail is not wasted.
      pool.blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
      copy = pool.blocks.back().get();
      std::memcpy(copy, text.data(), text.size());
      return {copy, text.size()};
    }
    pool.blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    pool.next = pool.blocks.back().get();
    pool.left = kBlockBytes;
  }
  copy = pool.next;
  std::memcpy(copy, text.data(), text.size());
  pool.next += text.size();
  pool.left -= text.size();
  return {copy, text.size()};
}

std::uint64_t holdingsTableBytes(std::int32_t holdingCount) {
  if (holdingCount <= 0) return 0;
  return static_cast<std::uint64_t>(holdingCount) * kBytesPerEntry;
}

bool createHoldingsTable(std::int32_t holdingCount, std::uint64_t memoryBudget,
                         HoldingsTable& table) {
  table = HoldingsTable{};
  if (holdingCount < 0) return false;
  const std::uint64_t needed = holdingsTableBytes(holdingCount);
  if (needed > memoryBudget || needed > SIZE_MAX) return false;
  const auto entries = static_cast<std::size_t>(holdingCount);
  try {
    table.symbols.resize(entries);
    table.companyNames.resize(entries);
    table.shareCounts.resize(entries);
    table.sharePrices.resize(entries);
  } catch (const std::bad_alloc&) {
    table = HoldingsTable{};
    return false;
  }
  table.holdingCount = holdingCount;
  return true;
}
