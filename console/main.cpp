// holding-value: asks for a holdings file and a symbol, and reports what that holding is worth.

#include <istream>
#include <ostream>

#include "console/dialogue.h"
#include "console/platform.h"

int main() {
  const bool outputOpen = prepareStandardStreams();
  std::istream input(&consoleInput());
  std::ostream output(&consoleOutput());
  int status = runDialogue(input, output, availableMemoryBytes());
  waitForKey(input, output);
  // A run whose output was lost is no success, whatever it found.
  output.flush();
  if (!outputOpen || output.bad()) status = -4;
  return status;
}
