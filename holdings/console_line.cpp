/*
 * Lines are read straight from the stream's buffer, character by character, so that nothing past
 * the newline is consumed here.
 */
#include "holdings/console_line.h"

void endConsoleLine(std::ostream& output) { output << '\n' << std::flush; }

void readConsoleLine(std::istream& input, std::ostream& output, std::string& line,
                     std::size_t keep) {
  output.flush();
  line.clear();
  std::streambuf* typed = input.rdbuf();
  if (typed == nullptr || !input.good()) return;
  using Traits = std::istream::traits_type;
  for (Traits::int_type c = typed->sbumpc();; c = typed->sbumpc()) {
    if (Traits::eq_int_type(c, Traits::eof())) {
      // Taking characters from the buffer does not touch the stream's state, so the end is
      // recorded by hand.
      input.setstate(std::ios::eofbit);
      break;
    }
    if (Traits::to_char_type(c) == '\n') break;
    if (line.size() < keep) line.push_back(Traits::to_char_type(c));
  }
  // Whatever was read ahead of the line goes back where it can.
  typed->pubsync();
}
