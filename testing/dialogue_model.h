#ifndef TESTING_DIALOGUE_MODEL_H_
#define TESTING_DIALOGUE_MODEL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The place, among `symbols` in table order, of the entry that the exchange sort puts first among
// those whose symbol is `wanted`, or -1 when none is: worked out in one pass from how the
// exchange sort moves equal symbols. Each entry joins the back of its own symbol's queue and
// moves the front of every larger symbol's queue to that queue's back; the front of the wanted
// symbol's queue is the entry. A plain model for tables too large for the exchange sort itself.
std::ptrdiff_t firstAfterExchangeSort(const std::vector<std::string_view>& symbols,
                                      std::string_view wanted);

// What the program writes for a run on the holdings file whose bytes are `file`, with its lines
// ended by '\n', when its name and then `typedSymbol` are typed, worked out plainly: the count
// line and each record by the file's rules (testing/record_model.h), the symbols listed in byte
// order three to a row, each padded to five bytes, and the report of the entry the exchange sort
// finds first, its fields formatted by C's printf, or the not-found line; then the wait. For files
// whose count is not negative.
std::string dialogueOf(std::string_view file, std::string_view typedSymbol);

#endif  // TESTING_DIALOGUE_MODEL_H_
