#ifndef TESTING_RECORD_MODEL_H_
#define TESTING_RECORD_MODEL_H_

#include <string_view>

#include "holdings/record_scan.h"

// The fields of one record line (without its line end) as the file's rules give them, worked out
// in the plainest way, word by word, for tests to hold the record scanner (record_scan.h) against:
// the symbol is the text before the first blank; the company name is the words after it up to the
// first that ends in '#', joined by single blanks, without that '#'; the share count and the price
// are the next two words, read by the program's own number parsers (whose tests hold them against
// the C library), 0 where a word is missing. A line with no such word has the rest of the line
// after the symbol's blank as its name, 0 shares and a price of 0.0. The texts are views into
// `line`.
RecordFields recordByItsRules(std::string_view line);

#endif  // TESTING_RECORD_MODEL_H_
