#ifndef CONSOLE_DIALOGUE_H_
#define CONSOLE_DIALOGUE_H_

#include <istream>
#include <ostream>

#include "console/exit_status.h"

// Runs one dialogue, reading typed lines from `input` and writing everything to `output`: asks
// for a holdings file, reads it, lists its symbols in order, asks for a symbol and reports that
// holding. Returns how it ended, as ExitStatus names the ways (a file that cannot be opened: an
// empty name, a folder, a name with a NUL byte). Every failure is one line of `output`: right
// after the file prompt, but for memory refused after the file is read, which ends the dialogue
// where it stands (after the listing, say) with that step's line. No refusal of memory escapes
// as an exception. Does not wait for a key; the caller does that.
ExitStatus runDialogue(std::istream& input, std::ostream& output);

#endif  // CONSOLE_DIALOGUE_H_
