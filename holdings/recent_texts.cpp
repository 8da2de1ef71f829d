/*
 * Replaces the slot table with a fresh, empty one.
 */
#include "holdings/recent_texts.h"

void prepareRecentTexts(RecentTexts& recent, std::int32_t count) {
  constexpr std::size_t kMost = std::size_t{1} << 16;
  const std::size_t wanted = count >= 4 ? static_cast<std::size_t>(count) / 4 : 0;
  // For 100 texts, 25 wanted slots round down to 16.
  std::vector<RecentText>(wanted == 0 ? 0 : std::bit_floor(std::min(wanted, kMost)))
      .swap(recent.slots);
}
