// Loads the holdings file named by its argument as the program does, and does nothing else: for
// counting the instructions that reading alone takes (valgrind --tool=callgrind).

#include <cstdio>

#include "holdings/holdings_table.h"
#include "testing/holdings_generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: %s HOLDINGS_FILE\n", argv[0]);
    return 2;
  }
  HoldingsTable table;
  return loadAndClose(std::fopen(argv[1], "r"), table) ? 0 : 1;
}
