#ifndef TESTS_PSEUDO_TERMINAL_H_
#define TESTS_PSEUDO_TERMINAL_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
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

  // Appends to `seen` what the program writes until `text` has appeared in `seen` or `limit` has
  // passed; false when it did not appear.
  bool readUntil(std::string& seen, const std::string& text, std::chrono::seconds limit);
  // Appends to `seen` whatever else the program writes within `limit`.
  void drain(std::string& seen, std::chrono::milliseconds limit);
  // Types `text` as if at the keyboard.
  void type(const std::string& text);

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
