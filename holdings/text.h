#ifndef HOLDINGS_TEXT_H_
#define HOLDINGS_TEXT_H_

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "holdings/machine_words.h"

// A symbol or company name of the table, in eight bytes. A text of up to seven bytes is held in
// those eight bytes themselves; a longer one points to its stored form, its length and then its
// bytes, which a text pool keeps (text_pool.h). In a stored form, a length below 255 takes one
// byte; a longer one is the byte 255 and then the length in the eight bytes of a std::uint64_t.
// Eight bytes a text keep the columns small, copying a Text never copies a pooled text's bytes,
// and most symbols are read without a visit to a pool. Only this file and text.cpp know the
// handle's bits and the stored form.
//
// `word` is 0 for the empty text, which new entries hold. Otherwise its lowest bit tells the two
// forms apart: stored forms start at even addresses, and `word` is that address; for a text held
// in place, bits 1 to 3 are its length and the other seven bytes of `word`, in the order they
// have in memory, are its bytes followed by zeros. A pooled text has eight bytes or more.
struct Text {
  std::uint64_t word = 0;
};

// The longest text that a Text holds in place.
inline constexpr std::size_t kInlineTextLength = 7;

// The length byte that says the length follows in eight bytes.
inline constexpr unsigned char kLongTextLength = 255;

// Where the bytes of a text held in place start within its Text: after the byte that holds the
// low bits of `word`, which comes first on little-endian machines and last on big-endian ones.
inline constexpr std::size_t kInlineTextStart = std::endian::native == std::endian::little ? 1 : 0;

// Whether `text` holds its bytes in place.
inline bool isInline(const Text& text) { return (text.word & 1) != 0; }

// Whether `text` lives in a pool: it is neither empty nor held in place.
inline bool isPooled(const Text& text) { return text.word != 0 && !isInline(text); }

// The length byte of a pooled text's stored form; `text` must be pooled.
inline const char* storedOf(const Text& text) {
  assert(isPooled(text));
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(text.word));
}

// The text of `bytes`, at most kInlineTextLength of them, held in place; empty when there are none.
inline Text inlineText(std::string_view bytes) {
  assert(bytes.size() <= kInlineTextLength);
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

// Writes the eight bytes of a field of up to eight bytes that starts with the bytes of `text`,
// which must be held in place, and is padded with blanks, at `to`, in one move.
inline void putInlineField(char* to, const Text& text) {
  assert(isInline(text));
  unsigned char word[sizeof(Text)];
  std::memcpy(word, &text, sizeof(word));
  const auto length = static_cast<std::size_t>(text.word >> 1 & 7);
  char field[sizeof(Text)];
  for (std::size_t k = 0; k < sizeof(field); ++k) {
    // The seven bytes of text start at kInlineTextStart; the eighth field byte is a blank.
    const unsigned char byte = word[std::min(kInlineTextStart + k, sizeof(word) - 1)];
    field[k] = k < length ? static_cast<char>(byte) : ' ';
  }
  std::memcpy(to, field, sizeof(field));
}

// The most bytes that a stored form puts in front of its text's bytes: the length byte that says
// the length follows, then the length's eight bytes.
inline constexpr std::size_t kLongestStoredHeader = 1 + sizeof(std::uint64_t);

// The size of the stored form of a text of `length` bytes: its length, then its bytes.
inline std::size_t storedSize(std::size_t length) {
  return (length < kLongTextLength ? 1 : kLongestStoredHeader) + length;
}

// The space that the stored form of a text of `length` bytes takes where stored forms follow one
// another: its size, made even, so that the next one starts at an even address too.
inline std::size_t storedSpace(std::size_t length) {
  return (storedSize(length) + 1) & ~std::size_t{1};
}

// Writes the stored form of `text` at `to`, which must be at an even address with room for
// storedSize(text.size()) bytes, and returns the pooled Text of it.
Text storeText(char* to, std::string_view text);

// Makes a stored form of the `length` bytes that already stand at `bytes`, without copying them
// elsewhere, and returns the pooled Text of it. Its length is written in the kLongestStoredHeader
// bytes in front of them, which must be writable; where that would start the stored form at an
// odd address, the bytes are first moved one byte towards their end, so one writable byte must
// follow them.
Text storeTextInPlace(char* bytes, std::size_t length);

// storeText for a text of 8 to 254 bytes, whose length takes one byte.
inline Text storeShortText(char* to, std::string_view text) {
  assert(text.size() > kInlineTextLength && text.size() < kLongTextLength);
  assert((reinterpret_cast<std::uintptr_t>(to) & 1) == 0);
  to[0] = static_cast<char>(text.size());
  std::memcpy(to + 1, text.data(), text.size());
  return Text{reinterpret_cast<std::uintptr_t>(to)};
}

// Whether `a` and `b` are the same handle: the same bytes held in place, or the same pooled
// copy. Equal texts held in place are always the same handle; equal pooled ones only when they
// are one copy, as a table of recent texts makes them when it can (recent_texts.h).
inline bool sameHandle(const Text& a, const Text& b) { return a.word == b.word; }

// The eight bytes of a handle, to be moved as a number, and the handle they make.
inline std::uint64_t handleBits(const Text& text) { return text.word; }
inline Text handleOf(std::uint64_t bits) { return Text{bits}; }

// The length from which texts' ordering keys no longer tell them apart by themselves.
inline constexpr std::size_t kTyingLength = 9;

// A text's ordering key: its first eight bytes, zero-padded, as a big-endian number, and its
// length capped at kTyingLength. Keys order as their texts do, the bytes first and then the
// length, and equal keys mean equal texts, except among texts of kTyingLength bytes or more,
// whose keys tie when they share their first eight bytes.
struct OrderingKey {
  std::uint64_t bytes = 0;
  std::uint64_t length = 0;
};

inline OrderingKey orderingKeyOf(const Text& text) {
  if (isInline(text)) {
    // The text's bytes, followed by zeros, fill the Text's seven bytes besides the one with its
    // length, in memory order: most significant first once the word is read big-endian.
    const std::uint64_t bytes = std::endian::native == std::endian::little
                                    ? reverseBytes(text.word) & ~std::uint64_t{0} >> 8
                                    : text.word >> 8;
    return {.bytes = bytes << 8, .length = text.word >> 1 & 7};
  }
  const std::string_view symbol = viewOf(text);
  if (symbol.empty()) return {};
  // A pooled text has eight bytes or more, so its first eight are taken in one load.
  const std::uint64_t key = reverseBytes(loadWord(symbol.data()));
  return {.bytes = key, .length = std::min<std::uint64_t>(symbol.size(), kTyingLength)};
}

// The text of at most seven bytes whose ordering key is `key`, held in place: the inverse of
// orderingKeyOf for such texts.
inline Text textOfOrderingKey(const OrderingKey& key) {
  assert(key.length <= kInlineTextLength);
  if (key.length == 0) return Text{};
  const std::uint64_t form = key.length << 1 | 1;
  const std::uint64_t bytes = key.bytes >> 8;
  return Text{std::endian::native == std::endian::little ? reverseBytes(form << 56 | bytes)
                                                         : bytes << 8 | form};
}

#endif  // HOLDINGS_TEXT_H_
