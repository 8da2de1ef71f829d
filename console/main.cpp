// holding-value: asks for a holdings file and a symbol, and reports what that holding is worth.

#include <istream>
#include <ostream>

#include "console/dialogue.h"
#include "console/exit_status.h"
#include "console/platform.h"
#include "holdings/memory_budget.h"

int main() {
  prepareStandardStreams();
  // Before anything of the run allocates, so that the budget sees all of it.
  startMemoryBudget(availableMemoryBytes());
  std::istream input(&consoleInput());
  std::ostream output(&consoleOutput());
  ExitStatus status = runDialogue(input, output);
  waitForKey(input, output);
  // A run whose output was lost is no success, whatever it found.
  output.flush();
  if (output.bad()) status = ExitStatus::outputLost;
  return static_cast<int>(status);
}
