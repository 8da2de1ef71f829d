#ifndef TESTS_PSEUDO_TERMINAL_H_
#define TESTS_PSEUDO_TERMINAL_H_

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

// A pseudo-terminal for starting a program on, as a user's terminal window would. The test holds
// the master side; a child opens slaveName() as its controlling terminal.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Whether the terminal could be made.
  bool ready() const { return slave_ >= 0; }
  int master() const { return master_; }
  const std::string& slaveName() const { return slaveName_; }
  // The terminal's settings now.
  termios settings() const;

  // Appends to `seen` what is written on the terminal until `text` has appeared in `seen`, and
  // returns true; false once process `writer` has ended and all it wrote is in `seen` without
  // `text`. No timer ends the wait: a writer that never gets there is ended by the test's own
  // time limit.
  bool readUntil(std::string& seen, const std::string& text, pid_t writer);
  // Appends to `seen` everything written on the terminal that it holds now. A look at the
  // terminal first passes on what its writers have queued, so once a writer has ended, all that
  // it wrote is there.
  void readWritten(std::string& seen);
  // Types `text` as if at the keyboard.
  void type(const std::string& text);
  // The bytes typed that no program on the terminal has read yet, or -1 when the system does not
  // tell.
  int pendingInput() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

// Starts `command` (its path first, then its arguments) in `folder` in a session of its own,
// with `terminal` as its controlling terminal and standard streams, and returns its process id,
// or -1. With `raw`, the terminal is set to pass keys through unchanged and unechoed first.
pid_t startOnTerminal(const Terminal& terminal, const std::string& folder,
                      const std::vector<std::string>& command, bool raw = false);

#endif  // TESTS_PSEUDO_TERMINAL_H_
