/*
 * Takes the texts that keepText's quick cases leave. Long texts go to blocks of their own in
 * longTexts; the others go to the end of the last shared block, or to a new one when its room is
 * short, and space left in earlier blocks is not returned to.
 */
#include "holdings/text_pool.h"

#include <algorithm>
#include <cassert>
#include <new>

Text keepTextElsewhere(TextPool& pool, std::string_view text) {
  assert(text.size() > kInlineTextLength);
  const std::size_t bytes = storedSpace(text.size());
  if (text.size() >= kOwnBlockTextLength) {
    // Room in the list first, so that a refusal cannot lose a block that was made.
    pool.longTexts.reserve(pool.longTexts.size() + 1);
    char* const block = static_cast<char*>(allocateBudgeted(bytes, alignof(std::max_align_t)));
    if (block == nullptr) throw std::bad_alloc();
    pool.longTexts.emplace_back(block);
    return storeText(block, text);
  }
  // Emptiness is asked first because a moved-from pool still carries its old blockSize and used.
  if (pool.blocks.empty() || pool.blockSize - pool.used < bytes) {
    std::size_t size = pool.blocks.empty() ? kFirstTextBlockBytes : pool.blockSize;
    if (!pool.blocks.empty() && size < kLastTextBlockBytes) size *= 2;
    // Doubling alone can fall short of a text just below kOwnBlockTextLength.
    size = std::max(size, bytes);
    pool.blocks.reserve(pool.blocks.size() + 1);
    pool.blocks.push_back(std::unique_ptr<char[]>(new char[size]));
    pool.blockSize = size;
    // Reached only after the steps that can throw, so a failed allocation leaves both counters
    // matching the last block.
    pool.used = 0;
  }
  const Text kept = storeText(pool.blocks.back().get() + pool.used, text);
  pool.used += bytes;
  return kept;
}

Text adoptLongText(TextPool& pool, char* block, std::string_view text) {
  assert(text.size() >= kOwnBlockTextLength);
  assert(text.data() - block >= static_cast<std::ptrdiff_t>(kAdoptedTextFront));
  pool.longTexts.reserve(pool.longTexts.size() + 1);
  const Text kept = storeTextInPlace(block + (text.data() - block), text.size());
  pool.longTexts.emplace_back(block);
  return kept;
}
