#ifndef HOLDINGS_CONSOLE_LINE_H_
#define HOLDINGS_CONSOLE_LINE_H_

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

// Ends the current console line: writes a newline and flushes `output`, so that every finished
// line is on the screen at once.
void endConsoleLine(std::ostream& output);

// Flushes `output`, so that a prompt written without a line end is visible, then reads one line
// from `input` into `line`: every character up to, not including, the newline, with nothing
// trimmed. When `input` has already ended, the line is empty. The whole line is read, but only its
// first `keep` characters are kept; `line` takes room for them as they come, never for more than
// `keep`, and keeps its capacity, so nothing is allocated when that holds the line. The input's
// buffer is then synchronized, so that one that read ahead of the line can give the rest back.
// Throws std::bad_alloc when the room cannot be had, once the line has been read to its end.
void readConsoleLine(std::istream& input, std::ostream& output, std::string& line,
                     std::size_t keep = std::string::npos);

#endif  // HOLDINGS_CONSOLE_LINE_H_
