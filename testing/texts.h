#ifndef TESTING_TEXTS_H_
#define TESTING_TEXTS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "holdings/holdings_file.h"
#include "holdings/holdings_table.h"

// Keeps each of `values` in `pool` and returns them in order.
inline std::vector<Text> keepTexts(TextPool& pool, const std::vector<std::string_view>& values) {
  std::vector<Text> texts;
  for (const std::string_view value : values) texts.push_back(keepText(pool, value));
  return texts;
}

// The bytes of each of `texts`, in order, valid while `texts` stays as it is.
inline std::vector<std::string_view> viewsOf(const std::vector<Text>& texts) {
  std::vector<std::string_view> views;
  for (const Text& text : texts) views.push_back(viewOf(text));
  return views;
}

// Text lengths on each side of every size the program treats specially, ascending: held in
// place (7), a one-byte length (255), the first text block, each doubled block up to a block of
// its own, the last block size, the 128 KiB read block, each ±1, and a few MiB.
inline std::vector<std::size_t> textLengthsAroundSpecialSizes() {
  std::vector<std::size_t> lengths;
  for (const std::size_t size :
       {kInlineTextLength, std::size_t{kLongTextLength}, kFirstTextBlockBytes,
        2 * kFirstTextBlockBytes, 4 * kFirstTextBlockBytes, 8 * kFirstTextBlockBytes,
        16 * kFirstTextBlockBytes, 32 * kFirstTextBlockBytes, kHoldingsBlockBytes,
        kOwnBlockTextLength, kLastTextBlockBytes}) {
    for (const std::size_t length : {size - 1, size, size + 1}) lengths.push_back(length);
  }
  lengths.push_back(std::size_t{3} << 20);
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

#endif  // TESTING_TEXTS_H_
