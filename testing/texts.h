#ifndef TESTING_TEXTS_H_
#define TESTING_TEXTS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "holdings/holdings_table.h"

// Keeps each of `values` in `pool`, without a memory limit, and returns them in order.
inline std::vector<Text> keepTexts(TextPool& pool, const std::vector<std::string_view>& values) {
  std::vector<Text> texts;
  std::uint64_t unlimited = UINT64_MAX;
  for (const std::string_view value : values) {
    Text text;
    keepText(pool, unlimited, value, text);
    texts.push_back(text);
  }
  return texts;
}

// The bytes of each of `texts`, in order, valid while `texts` stays as it is.
inline std::vector<std::string_view> viewsOf(const std::vector<Text>& texts) {
  std::vector<std::string_view> views;
  for (const Text& text : texts) views.push_back(viewOf(text));
  return views;
}

#endif  // TESTING_TEXTS_H_
