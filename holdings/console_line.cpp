#include "holdings/console_line.h"

void endConsoleLine(std::ostream& output) { output << '\n' << std::flush; }

std::string readConsoleLine(std::istream& input, std::ostream& output) {
  output.flush();
  std::string line;
  std::getline(input, line);
  return line;
}
