#ifndef HOLDINGS_TEXT_POOL_H_
#define HOLDINGS_TEXT_POOL_H_

#include <cassert>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "holdings/memory_budget.h"
#include "holdings/text.h"

// The size of a text pool's first shared block, and the size at which doubling them stops.
inline constexpr std::size_t kFirstTextBlockBytes = std::size_t{4} << 10;
inline constexpr std::size_t kLastTextBlockBytes = std::size_t{1} << 20;

// A pooled text at least this long gets a block of its own, so that the tail of a shared block is
// never much wasted. A shorter one that the next doubled block could not hold gets a shared block
// of its own size.
inline constexpr std::size_t kOwnBlockTextLength = kLastTextBlockBytes / 4;

// Owns the stored forms behind the texts of one table. Short texts share blocks that grow from
// 4 KiB to 1 MiB; a long text gets a block of its own, taken from the budget directly
// (allocateBudgeted), so that a block read into elsewhere can become one (adoptLongText). Bytes
// kept here stay at the same address until the pool is destroyed. `used` counts the bytes taken in
// the last of `blocks`, whose size is `blockSize`; a pool without blocks (new, or moved from)
// starts a block on its next text.
struct TextPool {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<std::unique_ptr<char[], FreeBudgeted>> longTexts;
  std::size_t blockSize = 0;
  std::size_t used = 0;
};

// Texts are kept through a chain of two: keepText takes texts held in place and short ones that
// fit the last block, and hands the rest to keepTextElsewhere (long texts, and texts for which the
// pool needs a block).

// keepText for a text of more than kInlineTextLength bytes that the quick cases do not take.
Text keepTextElsewhere(TextPool& pool, std::string_view text);

// Keeps `text`, of 8 to 254 bytes, at the end of the pool's last block and returns it, followed
// by a byte of padding when that keeps the next text at an even address. The block must have room
// for it after the length byte.
inline Text putShortText(TextPool& pool, std::string_view text) {
  assert(!pool.blocks.empty() && pool.blockSize - pool.used > text.size());
  const Text kept = storeShortText(pool.blocks.back().get() + pool.used, text);
  pool.used += storedSpace(text.size());
  return kept;
}

// Copies `text` into `pool` and returns the copy. A text of up to seven bytes is held in the Text
// itself and takes no space in the pool; empty text is the empty Text. Throws std::bad_alloc,
// leaving `pool` as it was, when a block the text needs cannot be had.
inline Text keepText(TextPool& pool, std::string_view text) {
  if (text.size() <= kInlineTextLength) return inlineText(text);
  if (text.size() < kLongTextLength && !pool.blocks.empty() &&
      pool.blockSize - pool.used > text.size()) {
    return putShortText(pool, text);
  }
  return keepTextElsewhere(pool, text);
}

// The bytes that adoptLongText needs in front of a text, for its stored form's length.
inline constexpr std::size_t kAdoptedTextFront = kLongestStoredHeader;

// Keeps `text`, of kOwnBlockTextLength bytes or more, where it stands: `block`, a block that
// allocateBudgeted or resizeBudgeted gave, becomes the text's own block in `pool`, so that a long
// text read into a buffer is never copied. The text must start at least kAdoptedTextFront bytes
// into the block, and one byte must follow it there; the bytes in front of it are overwritten
// with its length, and the text may be moved by one byte towards its end, so that its stored
// form starts at an even address. Throws std::bad_alloc, having changed nothing, when the pool's
// list cannot grow; `block` is then still the caller's.
Text adoptLongText(TextPool& pool, char* block, std::string_view text);

#endif  // HOLDINGS_TEXT_POOL_H_
