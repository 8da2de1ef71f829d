#ifndef CONSOLE_DIALOGUE_H_
#define CONSOLE_DIALOGUE_H_

#include <cstdint>
#include <istream>
#include <ostream>

// Runs one dialogue, reading typed lines from `input` and writing everything to `output`: asks
// for a holdings file, reads it, lists its symbols in order, asks for a symbol and reports that
// holding. Returns the exit status: 0 after a report; -1 when the file cannot be opened (an empty
// name, a folder, a name with a NUL byte) or reading it fails; -2 when the symbol is not in the
// file; -3 when the file's holding count is negative, or its table, texts or lines need more
// than `memoryBudget` bytes, or memory runs out at any point of the run. Every failure is one
// line of `output`: right after the file prompt, but for memory that runs out after the file is
// read, which ends the dialogue where it stands (after the listing, say) with that line. No
// refusal of memory escapes as an exception. Does not wait for a key; the caller does that.
int runDialogue(std::istream& input, std::ostream& output, std::uint64_t memoryBudget);

#endif  // CONSOLE_DIALOGUE_H_
