#ifndef TESTING_RECORD_MODEL_H_
#define TESTING_RECORD_MODEL_H_

#include <cstdint>
#include <string_view>

#include "holdings/record_scan.h"

// The fields of one record line (without its line end) as the file's rules give them, worked out
// in the plainest way, word by word, for tests to hold the record scanner (record_scan.h) against:
// the symbol is the text before the first blank; the company name is the words after it up to the
// first that ends in '#', joined by single blanks, without that '#'; the share count and the price
// are the next two words, read by the C library (shareCountOf, priceOf), 0 where a word is missing. A line with no such word has the rest of the line
// after the symbol's blank as its name, 0 shares and a price of 0.0. The texts are views into
// `line`.
RecordFields recordByItsRules(std::string_view line);

// The integer that `word` starts with, as the C library's strtoll reads it in base 10 (white
// space first, a sign, digits), clamped to the 32-bit range; 0 when it starts with none.
std::int32_t shareCountOf(std::string_view word);

// The price that `word` starts with: the longest start that is white space, a sign, digits with a
// full stop and fraction (one digit at least), and an exponent whose digits are there, converted
// by the C library's strtod in the classic locale, then clamped to the largest finite double;
// 0.0 when it starts with no digit. strtod alone would take "inf", "nan" and hexadecimal too.
double priceOf(std::string_view word);

#endif  // TESTING_RECORD_MODEL_H_
