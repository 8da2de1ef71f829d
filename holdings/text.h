#ifndef HOLDINGS_TEXT_H_
#define HOLDINGS_TEXT_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "holdings/machine_words.h"

// A symbol or company name of the table, in eight bytes. A text of up to seven bytes is held in
// those eight bytes themselves; a longer one points to its length, then its bytes, in a text pool.
// In a pooled text, a length below 255 takes one byte; a longer one is the byte 255 and then the
// length in the eight bytes of a std::uint64_t. Eight bytes a text keep the columns small, copying
// a Text never copies a pooled text's bytes, and most symbols are read without a visit to a pool.
//
// `word` is 0 for the empty text, which new entries hold. Otherwise its lowest bit tells the two
// forms apart: pooled texts start at even addresses, and `word` is that address; for a text held
// in place, bits 1 to 3 are its length and the other seven bytes of `word`, in the order they
// have in memory, are its bytes followed by zeros. Eight bytes can always be read from the start
// of a pooled text's bytes, whatever its length, so that its first bytes can be taken in one load.
struct Text {
  std::uint64_t word = 0;
};

// The longest text that a Text holds in place.
inline constexpr std::size_t kInlineTextLength = 7;

// How many bytes can be read from the start of a pooled text's bytes, whatever its length: its
// pool keeps that many readable bytes after every text.
inline constexpr std::size_t kPooledTextReadable = 8;

// The length byte that says the length follows in eight bytes.
inline constexpr unsigned char kLongTextLength = 255;

// Where the bytes of a text held in place start within its Text: after the byte that holds the
// low bits of `word`, which comes first on little-endian machines and last on big-endian ones.
inline constexpr std::size_t kInlineTextStart = std::endian::native == std::endian::little ? 1 : 0;

// Whether `text` holds its bytes in place.
inline bool isInline(const Text& text) { return (text.word & 1) != 0; }

// The length byte of a pooled text; `text` must be neither empty nor held in place.
inline const char* storedOf(const Text& text) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(text.word));
}

// The text of `bytes`, at most kInlineTextLength of them, held in place; empty when there are none.
inline Text inlineText(std::string_view bytes) {
  if (bytes.empty()) return Text{};
  unsigned char form[8] = {};
  form[kInlineTextStart == 1 ? 0 : 7] = static_cast<unsigned char>(bytes.size() << 1 | 1);
  std::memcpy(form + kInlineTextStart, bytes.data(), bytes.size());
  Text text;
  std::memcpy(&text.word, form, sizeof(form));
  return text;
}

// The bytes of `text`. For a text held in place they are inside `text` itself, so the view is
// valid while that Text stays where it is; for a pooled one, while its pool lives.
inline std::string_view viewOf(const Text& text) {
  if (isInline(text)) {
    return {reinterpret_cast<const char*>(&text) + kInlineTextStart,
            static_cast<std::size_t>(text.word >> 1 & 7)};
  }
  if (text.word == 0) return {};
  const char* const stored = storedOf(text);
  const auto first = static_cast<unsigned char>(stored[0]);
  if (first != kLongTextLength) return {stored + 1, first};
  std::uint64_t length = 0;
  std::memcpy(&length, stored + 1, sizeof(length));
  return {stored + 1 + sizeof(length), static_cast<std::size_t>(length)};
}

// A view of a temporary's bytes would not outlive it.
std::string_view viewOf(const Text&&) = delete;

// The size of a text pool's first shared block, and the size at which doubling them stops.
inline constexpr std::size_t kFirstTextBlockBytes = std::size_t{4} << 10;
inline constexpr std::size_t kLastTextBlockBytes = std::size_t{1} << 20;

// A pooled text at least this long gets a block of its own, so that the tail of a shared block is
// never much wasted. A shorter one that the next doubled block could not hold gets a shared block
// of its own size.
inline constexpr std::size_t kOwnBlockTextLength = kLastTextBlockBytes / 4;

// Owns the bytes behind the texts of one table. Short texts share blocks that grow from 4 KiB to
// 1 MiB; a long text gets a block of its own. Bytes kept here stay at the same address until the
// pool is destroyed. `used` counts the bytes taken in the last of `blocks`, whose size is
// `blockSize`; a pool without blocks (new, or moved from) starts a block on its next text.
struct TextPool {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<std::unique_ptr<char[]>> longTexts;
  std::size_t blockSize = 0;
  std::size_t used = 0;
};

// Texts are kept through a chain of three, each taking what it can at once and handing the rest
// to the next: keepPaddedText (for a text with readable bytes after it: short ones moved in fixed
// sizes), keepText (texts held in place, and short ones that fit the last block) and
// keepTextElsewhere (everything else: long texts, and texts for which the pool needs a block).

// keepText for a text of more than kInlineTextLength bytes that the quick cases do not take.
Text keepTextElsewhere(TextPool& pool, std::string_view text);

// Keeps `text`, of 8 to 254 bytes, at the end of the pool's last block and returns it: its length
// in one byte, then its bytes, then a byte of padding when that keeps the next text at an even
// address. `copied` bytes are copied from the text's start, at least its size; the block must
// have room for them after the length byte.
inline Text putShortText(TextPool& pool, std::string_view text, std::size_t copied) {
  char* const to = pool.blocks.back().get() + pool.used;
  to[0] = static_cast<char>(text.size());
  std::memcpy(to + 1, text.data(), copied);
  pool.used += (text.size() + 2) & ~std::size_t{1};
  return Text{reinterpret_cast<std::uintptr_t>(to)};
}

// The first eight bytes that a pooled text of `bytes`, more than kInlineTextLength of them, is
// stored with: its length, then its first bytes, as a pooled Text's bytes read from storedOf.
std::uint64_t pooledHeadOf(std::string_view bytes);

// Copies `text` into `pool` and returns the copy. A text of up to seven bytes is held in the Text
// itself and takes no space in the pool; empty text is the empty Text. Throws std::bad_alloc,
// leaving `pool` as it was, when a block the text needs cannot be had.
inline Text keepText(TextPool& pool, std::string_view text) {
  if (text.size() <= kInlineTextLength) return inlineText(text);
  if (text.size() < kLongTextLength && !pool.blocks.empty() &&
      pool.blockSize - pool.used > text.size()) {
    return putShortText(pool, text, text.size());
  }
  return keepTextElsewhere(pool, text);
}

// How many bytes keepPaddedText copies at once for a short text: it may read that many from the
// text's start, past the text's own end.
inline constexpr std::size_t kPaddedTextCopy = 32;

// keepText, for a text followed by at least kPaddedTextCopy more readable bytes, whatever they
// are: a short text is then copied in moves of a fixed size.
inline Text keepPaddedText(TextPool& pool, std::string_view text) {
  if constexpr (std::endian::native == std::endian::little) {
    if (text.size() - 1 < kInlineTextLength) {
      // The bytes, their length and the mark of a text held in place, in one word.
      std::uint64_t word = 0;
      std::memcpy(&word, text.data(), sizeof(word));
      const std::uint64_t mask = ~std::uint64_t{0} >> (8 * (8 - text.size()));
      return Text{(word & mask) << 8 | text.size() << 1 | 1};
    }
  }
  if (text.size() - 1 - kInlineTextLength < kPaddedTextCopy - kInlineTextLength &&
      !pool.blocks.empty() && pool.blockSize - pool.used > kPaddedTextCopy) {
    return putShortText(pool, text, kPaddedTextCopy);
  }
  return keepText(pool, text);
}

// How many of a text's first bytes a slot of recent texts holds, besides its length.
inline constexpr std::size_t kSlotTextBytes = 23;

// The lengths of the texts that a table of recent texts shares: from the shortest that is not
// held in place to the longest whose length takes one byte in a pool, but for those longer than a
// slot holds and shorter than kPaddedTextCopy. keepPaddedText copies those in one fixed move,
// which costs less than looking them up and comparing the rest of their bytes with a copy.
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
// kSlotTextBytes, or kPaddedTextCopy to kLongestSharedText.
inline bool sharedLength(std::string_view text) {
  // Both tests are made, without a branch between them that would go either way.
  const int held = text.size() - kShortestSharedText <= kSlotTextBytes - kShortestSharedText;
  const int longer = text.size() - kPaddedTextCopy <= kLongestSharedText - kPaddedTextCopy;
  return (held | longer) != 0;
}

// A text's slot among recent texts, and its length and bytes as a slot holds them.
struct TextLookup {
  std::size_t slot = 0;
  std::uint64_t bytes[3] = {};
};

// The lookup of `text`, whose length sharedLength allows and which is followed by at least
// kPaddedTextCopy more readable bytes, in `recent`, which must have a slot. It starts fetching the
// slot, so that a reader that looks up several texts before it keeps them waits for memory once.
inline TextLookup lookUpText(const RecentTexts& recent, std::string_view text) {
  const std::uint64_t first = loadWord(text.data());
  const std::uint64_t second = loadWord(text.data() + 8);
  const std::uint64_t third = loadWord(text.data() + 16);
  // The length in the lowest byte, then the bytes; none past the text's end.
  const std::size_t kept = 1 + std::min(text.size(), kSlotTextBytes);
  const auto leading = [](std::size_t count) {
    return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
  };
  TextLookup lookup;
  lookup.bytes[0] = first << 8 | text.size();
  lookup.bytes[1] = (first >> 56 | second << 8) & leading(kept - 8);
  lookup.bytes[2] = (second >> 56 | third << 8) & leading(kept > 16 ? kept - 16 : 0);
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
  return slot.kept.word != 0 && slot.bytes[0] == lookup.bytes[0] &&
         slot.bytes[1] == lookup.bytes[1] && slot.bytes[2] == lookup.bytes[2];
}

// keepPaddedText for the text that `lookup` was made of: the copy that its slot holds when that is
// of the same bytes, or else a new copy, which the slot then holds.
inline Text keepRecentText(TextPool& pool, RecentTexts& recent, const TextLookup& lookup,
                           std::string_view text) {
  RecentText& slot = recent.slots[lookup.slot];
  if (slotAgrees(slot, lookup) &&
      (text.size() <= kSlotTextBytes ||
       std::memcmp(storedOf(slot.kept) + 1 + kSlotTextBytes, text.data() + kSlotTextBytes,
                   text.size() - kSlotTextBytes) == 0)) {
    return slot.kept;
  }
  const Text kept = keepPaddedText(pool, text);
  slot.kept = kept;
  std::copy(std::begin(lookup.bytes), std::end(lookup.bytes), std::begin(slot.bytes));
  return kept;
}

// Whether `a` and `b` are the same handle: the same bytes held in place, or the same pooled
// copy. Equal texts held in place are always the same handle; equal pooled ones only when they
// are one copy, as keepRecentText makes them when it can.
inline bool sameHandle(const Text& a, const Text& b) { return a.word == b.word; }

// The eight bytes of a handle, to be moved as a number, and the handle they make.
inline std::uint64_t handleBits(const Text& text) { return text.word; }
inline Text handleOf(std::uint64_t bits) { return Text{bits}; }

// Whether `text` lives in a pool: it is neither empty nor held in place.
inline bool isPooled(const Text& text) { return text.word != 0 && !isInline(text); }

// The first eight stored bytes of a pooled text: its length byte, then its first bytes, as
// pooledHeadOf gives them for the same bytes. `text` must be pooled.
inline std::uint64_t pooledHead(const Text& text) {
  std::uint64_t head = 0;
  std::memcpy(&head, storedOf(text), sizeof(head));
  return head;
}

// The length from which texts' ordering keys no longer tell them apart by themselves.
inline constexpr std::size_t kLongSymbol = 8;

// A text's ordering key: its first seven bytes, zero-padded, as a big-endian number, then its
// length capped at 8 in the low byte. Keys order as their texts do, and equal keys mean equal
// texts, except among texts of eight bytes or more, whose keys tie when they share their first
// seven bytes.
inline std::uint64_t orderingKeyOf(const Text& text) {
  if (isInline(text)) {
    // The text's bytes, followed by zeros, fill the Text's seven bytes besides the one with its
    // length, in memory order: most significant first once the word is read big-endian.
    const std::uint64_t bytes = std::endian::native == std::endian::little
                                    ? reverseBytes(text.word) & ~std::uint64_t{0} >> 8
                                    : text.word >> 8;
    return bytes << 8 | (text.word >> 1 & 7);
  }
  const std::string_view symbol = viewOf(text);
  if (symbol.empty()) return 0;
  // A pooled text can be read eight bytes ahead; the bytes past its end are cleared.
  unsigned char bytes[8];
  std::memcpy(bytes, symbol.data(), sizeof(bytes));
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 7; ++i) key = key << 8 | bytes[i];
  if (symbol.size() < 7) key &= ~(~std::uint64_t{0} >> (8 * symbol.size() + 8));
  return key << 8 | std::min<std::uint64_t>(symbol.size(), kLongSymbol);
}

// The text of at most seven bytes whose ordering key is `key`, held in place: the inverse of
// orderingKeyOf for such texts.
inline Text textOfOrderingKey(std::uint64_t key) {
  const std::uint64_t length = key & 0xFF;
  if (length == 0) return Text{};
  const std::uint64_t form = length << 1 | 1;
  const std::uint64_t bytes = key >> 8;
  return Text{std::endian::native == std::endian::little ? reverseBytes(form << 56 | bytes)
                                                         : bytes << 8 | form};
}

#endif  // HOLDINGS_TEXT_H_
