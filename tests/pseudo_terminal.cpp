/*
 * Lets a test play keyboard and screen for a program on a pseudo-terminal. startOnTerminal runs
 * the program on the slave side, while type, readUntil and readWritten work through the master.
 * The slave descriptor held here serves to query settings and pending input, and keeps that side
 * open after the program ends.
 */
#include "tests/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/program_runner.h"
#include "tests/system_calls.h"

Terminal::Terminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // A failure leaves slave_ at -1, which ready() reports; nothing is thrown.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  slaveName_ = ptsname(master_);
  slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
}

Terminal::~Terminal() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

termios Terminal::settings() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool Terminal::readUntil(std::string& seen, const std::string& text, pid_t writer) {
  const auto appeared = [&] {
    readWritten(seen);
    // The whole of `seen` is searched, so text split between two reads is still found.
    return seen.find(text) != std::string::npos;
  };
  // Once the writer has ended, all that it wrote is there to be read.
  return waitFor(appeared, [writer] { return isAlive(writer); }) || appeared();
}

void Terminal::readWritten(std::string& seen) {
  char buffer[4096];
  // The zero timeout takes only what is there now and never waits for more.
  for (pollfd ready{master_, POLLIN, 0}; poll(&ready, 1, 0) > 0;) {
    const ssize_t got = read(master_, buffer, sizeof(buffer));
    if (got <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
}

void Terminal::type(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(master_, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

int Terminal::pendingInput() const {
  // A look at the terminal first passes on to its input what was typed: until then, a key just
  // typed would not be counted.
  pollfd typed{slave_, POLLIN, 0};
  poll(&typed, 1, 0);
  int pending = -1;
  if (ioctl(slave_, FIONREAD, &pending) != 0) return -1;
  return pending;
}

pid_t startOnTerminal(const Terminal& terminal, const std::string& folder,
                      const std::vector<std::string>& command, bool raw) {
  const pid_t child = fork();
  if (child != 0) return child;
  endWithTheTest();
  // A new session has no controlling terminal, so opening the slave next without O_NOCTTY makes it
  // that one.
  setsid();
  const int tty = open(terminal.slaveName().c_str(), O_RDWR);
  if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0 ||
      chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  // Done before exec, so the program never runs with the earlier settings.
  if (raw) {
    termios settings{};
    tcgetattr(0, &settings);
    cfmakeraw(&settings);
    tcsetattr(0, TCSANOW, &settings);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}
