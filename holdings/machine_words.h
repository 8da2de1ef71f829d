#ifndef HOLDINGS_MACHINE_WORDS_H_
#define HOLDINGS_MACHINE_WORDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if !defined(__GNUC__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

// Eight bytes as one 64-bit word: loads, byte order, cells of words, and the fetch of memory
// ahead.

// The byte 0x01 in every byte of a word.
inline constexpr std::uint64_t kOnes = 0x0101010101010101u;

// `word` with its eight bytes in the opposite order.
inline std::uint64_t reverseBytes(std::uint64_t word) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i) reversed = reversed << 8 | (word >> (8 * i) & 0xFF);
  return reversed;
}

// The eight bytes at `from`, the first of them lowest, whatever the machine's byte order.
inline std::uint64_t loadWord(const char* from) {
  std::uint64_t word = 0;
  std::memcpy(&word, from, sizeof(word));
  if constexpr (std::endian::native == std::endian::big) word = reverseBytes(word);
  return word;
}

// A run of eight-byte cells read and written as 64-bit words: the memory of an array of words, or
// of an array of other trivially copyable objects of eight bytes, such as text handles, that a
// sort takes as its own for a while. Each cell is read and written through memcpy, so the objects
// there keep their type, and no pointer of one type walks an array of another.
struct WordCells {
  unsigned char* bytes = nullptr;
};

// The cells of the `objects`, each eight bytes and trivially copyable.
template <typename Object>
WordCells cellsOf(Object objects[]) {
  static_assert(sizeof(Object) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<Object>);
  return {reinterpret_cast<unsigned char*>(objects)};
}

// The cells from cell `k` of `cells` on.
inline WordCells cellsFrom(WordCells cells, std::size_t k) {
  return {cells.bytes + k * sizeof(std::uint64_t)};
}

// The word in cell `i`, and a new one there.
inline std::uint64_t wordAt(WordCells cells, std::size_t i) {
  std::uint64_t word;
  std::memcpy(&word, cells.bytes + i * sizeof(word), sizeof(word));
  return word;
}
inline void setWordAt(WordCells cells, std::size_t i, std::uint64_t word) {
  std::memcpy(cells.bytes + i * sizeof(word), &word, sizeof(word));
}

// Copies `count` words from `from` to `to`, which must not overlap.
inline void copyWords(WordCells to, WordCells from, std::size_t count) {
  if (count != 0) std::memcpy(to.bytes, from.bytes, count * sizeof(std::uint64_t));
}

// Asks the processor to start fetching the memory at `address` into its caches, for a read that
// comes soon; where that cannot be asked, does nothing. It never faults, whatever the address.
inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#elif defined(_M_X64) || defined(_M_IX86)
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
  static_cast<void>(address);
#endif
}

#endif  // HOLDINGS_MACHINE_WORDS_H_
