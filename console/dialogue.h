#ifndef CONSOLE_DIALOGUE_H_
#define CONSOLE_DIALOGUE_H_

#include <istream>
#include <ostream>

#include "console/exit_status.h"

// Runs one dialogue, reading typed lines from `input` and writing everything to `output`: asks
// for a holdings file, reads it, lists its symbols in order, asks for a symbol and reports that
// holding. Returns how it ended, as ExitStatus names the ways (a file that cannot be opened: an
// empty name, a folder, a name with a NUL byte). A failure ends the dialogue where it stands
// with one line of `output`: right after the file prompt for a file that cannot be opened or
// read and for a holding count that is refused; after the listing and the symbol prompt for a
// symbol that is not found; and wherever memory is refused, with a line that names the step
// (reading the file name, reading the file, which includes ordering it, listing the symbols or
// reading the symbol). No refusal of memory escapes as an exception. Does not wait for a key;
// the caller does that.
ExitStatus runDialogue(std::istream& input, std::ostream& output);

#endif  // CONSOLE_DIALOGUE_H_
