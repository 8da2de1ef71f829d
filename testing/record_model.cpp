#include "testing/record_model.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "holdings/numbers.h"

RecordFields recordByItsRules(std::string_view line) {
  // Every word, the empty ones between two blanks included.
  std::vector<std::string_view> words;
  for (std::size_t at = 0;;) {
    const std::size_t blank = line.find(' ', at);
    words.push_back(
        line.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at));
    if (blank == std::string_view::npos) break;
    at = blank + 1;
  }
  RecordFields fields;
  fields.symbol = words[0];
  std::size_t closer = 1;
  while (closer < words.size() && !words[closer].ends_with('#')) ++closer;
  const std::size_t nameStart = words[0].size() + 1;
  if (closer == words.size()) {
    fields.companyName = nameStart < line.size() ? line.substr(nameStart) : std::string_view();
    return fields;
  }
  // The name words stand together in the line, each blank between them kept.
  const std::size_t nameEnd =
      static_cast<std::size_t>(words[closer].data() - line.data()) + words[closer].size() - 1;
  fields.companyName = line.substr(nameStart, nameEnd - nameStart);
  if (closer + 1 < words.size()) fields.shareCount = parseInteger(words[closer + 1]);
  if (closer + 2 < words.size()) fields.sharePrice = parsePrice(words[closer + 2]);
  return fields;
}
