#include "holdings/console_line.h"

#include <algorithm>
#include <new>

void endConsoleLine(std::ostream& output) { output << '\n' << std::flush; }

void readConsoleLine(std::istream& input, std::ostream& output, std::string& line,
                     std::size_t keep) {
  output.flush();
  line.clear();
  std::streambuf* typed = input.rdbuf();
  if (typed == nullptr || !input.good()) return;
  using Traits = std::istream::traits_type;
  // A refusal is told once the line is read to its end, so that what was typed after it is not
  // taken for an answer to what comes next.
  bool refused = false;
  for (Traits::int_type c = typed->sbumpc();; c = typed->sbumpc()) {
    if (Traits::eq_int_type(c, Traits::eof())) {
      input.setstate(std::ios::eofbit);
      break;
    }
    if (Traits::to_char_type(c) == '\n') break;
    if (refused || line.size() >= keep) continue;
    if (line.size() == line.capacity()) {
      // Room is taken as the line is typed, in steps that double it, and never for more than is
      // kept: a string made empty takes what is asked of it, where one that grows may take twice
      // its old room.
      try {
        std::string larger;
        larger.reserve(std::min(keep, 2 * line.capacity() + 1));
        larger.assign(line);
        line.swap(larger);
      } catch (const std::bad_alloc&) {
        refused = true;
        continue;
      }
    }
    line.push_back(Traits::to_char_type(c));
  }
  // Whatever was read ahead of the line goes back where it can.
  typed->pubsync();
  if (refused) throw std::bad_alloc();
}
