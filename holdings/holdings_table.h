#ifndef HOLDINGS_HOLDINGS_TABLE_H_
#define HOLDINGS_HOLDINGS_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// A symbol or company name of the table: a pointer to its length, then its bytes, in a text pool.
// A length below 255 takes one byte; a longer one is the byte 255 and then the length in the
// eight bytes of a std::uint64_t. The null pointer, which new entries hold, is the empty text.
// Eight bytes a text keep the columns small, and copying a Text never copies its bytes. Eight
// bytes can always be read from the start of a kept text's bytes, whatever its length, so that
// its first bytes can be taken in one load.
inline constexpr std::size_t kTextReadAhead = 8;

// The length byte that says the length follows in eight bytes.
inline constexpr unsigned char kLongTextLength = 255;

struct Text {
  const char* stored = nullptr;
};

// The bytes of `text`, valid while the pool that holds them lives.
inline std::string_view viewOf(Text text) {
  if (text.stored == nullptr) return {};
  const auto first = static_cast<unsigned char>(text.stored[0]);
  if (first != kLongTextLength) return {text.stored + 1, first};
  std::uint64_t length = 0;
  std::memcpy(&length, text.stored + 1, sizeof(length));
  return {text.stored + 1 + sizeof(length), static_cast<std::size_t>(length)};
}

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

// keepText for what the quick case inside it does not take: empty and long texts, and texts for
// which the pool needs a new block.
bool keepTextElsewhere(TextPool& pool, std::uint64_t& memoryLeft, std::string_view text,
                       Text& kept);

// Copies `text` into `pool` and sets `kept` to the copy. The memory this takes, when a block has
// to be added, is taken from `memoryLeft`. Returns false, leaving `pool`, `kept` and `memoryLeft`
// as they were, when that is more than `memoryLeft` or the memory cannot be had. Empty text takes
// no space and is kept as the empty Text.
inline bool keepText(TextPool& pool, std::uint64_t& memoryLeft, std::string_view text, Text& kept) {
  // A text of 1 to 254 bytes that fits the current block: its length in one byte, then its bytes.
  if (text.size() - 1 < kLongTextLength - 1 && !pool.blocks.empty() &&
      pool.blockSize - pool.used > text.size()) {
    char* const to = pool.blocks.back().get() + pool.used;
    to[0] = static_cast<char>(text.size());
    std::memcpy(to + 1, text.data(), text.size());
    pool.used += text.size() + 1;
    kept = Text{to};
    return true;
  }
  return keepTextElsewhere(pool, memoryLeft, text, kept);
}

// How many bytes past the end of its text keepPaddedText may read.
inline constexpr std::size_t kPaddedTextReach = 32;

// keepText, for a text followed by at least kPaddedTextReach more readable bytes, whatever they
// are: a short text is then copied in moves of a fixed size.
inline bool keepPaddedText(TextPool& pool, std::uint64_t& memoryLeft, std::string_view text,
                           Text& kept) {
  if (text.size() - 1 < kPaddedTextReach && !pool.blocks.empty() &&
      pool.blockSize - pool.used > kPaddedTextReach) {
    char* const to = pool.blocks.back().get() + pool.used;
    to[0] = static_cast<char>(text.size());
    std::memcpy(to + 1, text.data(), kPaddedTextReach);
    pool.used += text.size() + 1;
    kept = Text{to};
    return true;
  }
  return keepText(pool, memoryLeft, text, kept);
}

// One holding per entry index, in four parallel arrays of `holdingCount` entries each. Entry i of
// every array belongs to the same holding. The bytes of the symbols live in `symbolText` and those
// of the company names in `nameText`; the symbols have a pool of their own so that ordering and
// listing, which read them in any order, find them close together.
struct HoldingsTable {
  std::int32_t holdingCount = 0;
  std::vector<Text> symbols;
  std::vector<Text> companyNames;
  std::vector<std::int32_t> shareCounts;
  std::vector<double> sharePrices;
  TextPool symbolText;
  TextPool nameText;
};

// The memory a table of `holdingCount` entries needs at its peak: its four arrays and the scratch
// space that ordering it takes, but not the bytes of its texts. Negative counts need nothing.
std::uint64_t holdingsTableBytes(std::int32_t holdingCount);

// What createHoldingsTable made of a count.
enum class TableResult { created, negativeCount, beyondMemory };

// Makes `table` a table of `holdingCount` empty entries: empty symbols and company names, 0 shares
// and a price of 0.0, and takes what it needs (holdingsTableBytes) from `memoryLeft`. Refuses,
// leaving `table` empty and `memoryLeft` as it was, a negative count, and a count whose table
// needs more than `memoryLeft` bytes or whose memory cannot be had.
TableResult createHoldingsTable(std::int32_t holdingCount, std::uint64_t& memoryLeft,
                                HoldingsTable& table);

#endif  // HOLDINGS_HOLDINGS_TABLE_H_
