// A program built as holding-value is, from the same libraries and with all their code and data,
// that only says it has started. Under a limit at which it cannot start either, the system could
// not load holding-value; where it starts, holding-value would have too.

#include <iostream>
#include <istream>
#include <ostream>

#include "console/dialogue.h"
#include "console/exit_status.h"
#include "console/platform.h"
#include "holdings/memory_budget.h"

int main(int argc, char**) {
  // Never taken: it keeps all that the program's run calls, and its static storage, in this one.
  if (argc > 1000) {
    prepareStandardStreams();
    startMemoryBudget(availableMemoryBytes());
    std::istream input(&consoleInput());
    std::ostream output(&consoleOutput());
    const ExitStatus status = runDialogue(input, output);
    waitForKey(input, output);
    return static_cast<int>(status);
  }
  std::cout << "started" << std::endl;
  return 0;
}
