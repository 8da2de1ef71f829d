// holding-value: asks for a holdings file and a symbol, and reports what that holding is worth.

#include <iostream>

#include "console/dialogue.h"
#include "console/platform.h"

int main() {
  const int status = runDialogue(std::cin, std::cout, availableMemoryBytes());
  waitForKey();
  return status;
}
