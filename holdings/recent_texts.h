#ifndef HOLDINGS_RECENT_TEXTS_H_
#define HOLDINGS_RECENT_TEXTS_H_

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "holdings/machine_words.h"
#include "holdings/text.h"
#include "holdings/text_pool.h"

// How many of a text's first bytes a slot of recent texts holds, besides its length.
inline constexpr std::size_t kSlotTextBytes = 23;

// The lengths of the texts that a table of recent texts shares: from the shortest that is not
// held in place to the longest whose length takes one byte in a pool.
inline constexpr std::size_t kShortestSharedText = kInlineTextLength + 1;
inline constexpr std::size_t kLongestSharedText = kLongTextLength - 1;

// The texts that a reading kept most lately, one in each slot, found by a hash of their length
// and first bytes, so that the same bytes met again are given the copy already kept: most
// holdings files name each company many times. A slot holds the copy, and its length and first
// kSlotTextBytes bytes, so that telling whether a text of up to that many bytes is the one kept
// takes one read of memory; a longer one that agrees in all of those is compared with the copy
// for the rest.
struct RecentText {
  Text kept;
  std::uint64_t bytes[3] = {};
};
struct RecentTexts {
  std::vector<RecentText> slots;
};

// Makes `recent` empty, with a slot for every four of `count` texts to come, rounded down to a
// power of two, at most 65,536 slots of 32 bytes each; no slot at all for fewer than four texts.
// So the slots never take more than 8 bytes a text, which the ordering's buffer takes later in
// a run. Throws std::bad_alloc when they cannot be had.
void prepareRecentTexts(RecentTexts& recent, std::int32_t count);

// Whether keepRecentText shares `text`: whether its length is kShortestSharedText to
// kLongestSharedText.
inline bool sharedLength(std::string_view text) {
  return text.size() >= kShortestSharedText && text.size() <= kLongestSharedText;
}

// A text's slot among recent texts, and its length and bytes as a slot holds them.
struct TextLookup {
  std::size_t slot = 0;
  std::uint64_t bytes[3] = {};
};

// The lookup of `text`, whose length sharedLength allows, in `recent`, which must have a slot. It
// starts fetching the slot, so that a reader that looks up several texts before it keeps them
// waits for memory once.
inline TextLookup lookUpText(const RecentTexts& recent, std::string_view text) {
  assert(!recent.slots.empty() && sharedLength(text));
  // The length in the first byte, then the first bytes, then zeros.
  char form[1 + kSlotTextBytes] = {};
  form[0] = static_cast<char>(text.size());
  std::memcpy(form + 1, text.data(), std::min(text.size(), kSlotTextBytes));
  TextLookup lookup;
  std::memcpy(lookup.bytes, form, sizeof(form));
  const std::uint64_t hash = (lookup.bytes[0] * 0x9E3779B97F4A7C15u) ^
                             (lookup.bytes[1] * 0xC2B2AE3D27D4EB4Fu) ^
                             (lookup.bytes[2] * 0x165667B19E3779F9u);
  // The top bits, which every bit of the bytes reaches.
  const int slotBits = std::countr_zero(recent.slots.size());
  lookup.slot = slotBits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - slotBits));
  prefetch(&recent.slots[lookup.slot]);
  return lookup;
}

// Whether `slot` holds a copy of the bytes that `lookup` was made of as far as the slot holds
// them: for a text longer than that, its copy may still differ in the rest.
inline bool slotAgrees(const RecentText& slot, const TextLookup& lookup) {
  return !sameHandle(slot.kept, Text{}) && slot.bytes[0] == lookup.bytes[0] &&
         slot.bytes[1] == lookup.bytes[1] && slot.bytes[2] == lookup.bytes[2];
}

// keepText for the text that `lookup` was made of: the copy that its slot holds when that is of
// the same bytes, or else a new copy, which the slot then holds.
inline Text keepRecentText(TextPool& pool, RecentTexts& recent, const TextLookup& lookup,
                           std::string_view text) {
  RecentText& slot = recent.slots[lookup.slot];
  if (slotAgrees(slot, lookup) &&
      (text.size() <= kSlotTextBytes ||
       std::memcmp(viewOf(slot.kept).data() + kSlotTextBytes, text.data() + kSlotTextBytes,
                   text.size() - kSlotTextBytes) == 0)) {
    return slot.kept;
  }
  const Text kept = keepText(pool, text);
  slot.kept = kept;
  std::copy(std::begin(lookup.bytes), std::end(lookup.bytes), std::begin(slot.bytes));
  return kept;
}

#endif  // HOLDINGS_RECENT_TEXTS_H_
