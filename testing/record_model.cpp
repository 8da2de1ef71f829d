/*
 * Reads a record line by cutting it into words and looking for the one that closes the company
 * name. recordByItsRules hands the two words after that one to shareCountOf and priceOf, which
 * leave the conversion to the C library and clamp the result. priceOf first measures how much of
 * the word counts as a number, so strtod sees nothing else.
 */
#include "testing/record_model.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

// The place of the first byte of `text` from `at` on that is not one of `bytes`.
std::size_t skipping(std::string_view text, std::size_t at, std::string_view bytes) {
  while (at < text.size() && bytes.find(text[at]) != std::string_view::npos) ++at;
  return at;
}

}  // namespace

std::int32_t shareCountOf(std::string_view word) {
  // strtoll needs a terminating null, which a view into a line does not have.
  const std::string copy(word);
  // Beyond its own range strtoll returns its nearest limit, so the clamps below still choose the
  // right end: "3000000000" and a number of thirty digits both give 2147483647.
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (value < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

double priceOf(std::string_view word) {
  constexpr std::string_view kDigits = "0123456789";
  std::size_t at = skipping(word, 0, " \t\n\v\f\r");
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
  const std::size_t integerEnd = skipping(word, at, kDigits);
  std::size_t end = integerEnd;
  if (end < word.size() && word[end] == '.') end = skipping(word, end + 1, kDigits);
  // No digit before the point and at most the point itself after: "" and "." stop here, while ".5"
  // goes on.
  if (integerEnd == at && end <= integerEnd + 1) return 0.0;
  if (end < word.size() && (word[end] == 'e' || word[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < word.size() && (word[exponent] == '+' || word[exponent] == '-')) ++exponent;
    // An exponent without digits is left out, so "2e+" is read as 2.
    if (exponent < word.size() && isDigitByte(word[exponent])) {
      end = skipping(word, exponent, kDigits);
    }
  }
  const std::string number(word.substr(0, end));
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string locale = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  const double value = std::strtod(number.c_str(), nullptr);
  std::setlocale(LC_NUMERIC, locale.c_str());
  // "-1e999" overflows to minus infinity and becomes the largest finite double with its sign kept.
  if (std::isinf(value)) return std::copysign(std::numeric_limits<double>::max(), value);
  return value;
}

RecordFields recordByItsRules(std::string_view line) {
  // Every word, the empty ones between two blanks included.
  std::vector<std::string_view> words;
  // At least one word is always pushed, even for an empty line, so words[0] exists below.
  for (std::size_t at = 0;;) {
    const std::size_t blank = line.find(' ', at);
    words.push_back(
        line.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at));
    if (blank == std::string_view::npos) break;
    at = blank + 1;
  }
  RecordFields fields;
  fields.symbol = words[0];
  // The search starts after the symbol, so a symbol that ends in '#' does not close the name.
  std::size_t closer = 1;
  while (closer < words.size() && !words[closer].ends_with('#')) ++closer;
  const std::size_t nameStart = words[0].size() + 1;
  if (closer == words.size()) {
    // A line that is only a symbol puts nameStart past its end, where substr would throw.
    fields.companyName = nameStart < line.size() ? line.substr(nameStart) : std::string_view();
    return fields;
  }
  // The name words stand together in the line, each blank between them kept.
  const std::size_t nameEnd =
      static_cast<std::size_t>(words[closer].data() - line.data()) + words[closer].size() - 1;
  // In "AB Acme Co# 5 1.50" the name starts at 3 and "Co#" at 8, so nameEnd is 10 and the name is
  // the 7 bytes "Acme Co".
  fields.companyName = line.substr(nameStart, nameEnd - nameStart);
  // Empty words count: two blanks after the '#' make the share count 0 and the next word the
  // price.
  if (closer + 1 < words.size()) fields.shareCount = shareCountOf(words[closer + 1]);
  if (closer + 2 < words.size()) fields.sharePrice = priceOf(words[closer + 2]);
  return fields;
}
