#ifndef HOLDINGS_MACHINE_WORDS_H_
#define HOLDINGS_MACHINE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>

#if !defined(__GNUC__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

// Eight bytes as one 64-bit word: loads, byte order, and the fetch of memory ahead.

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
