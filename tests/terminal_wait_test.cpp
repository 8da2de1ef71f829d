// Runs the built program on a pseudo-terminal and checks the wait for a key at the end of a run:
// it waits for one key without Enter, does not echo it, and leaves the terminal as it found it,
// also when the key is Ctrl-C.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/program_runner.h"

namespace {

using Clock = std::chrono::steady_clock;

class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slaveName_ = ptsname(master_);
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ready() const { return slave_ >= 0; }
  int master() const { return master_; }
  const std::string& slaveName() const { return slaveName_; }
  termios settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }

  // Reads what the program wrote until `text` has appeared or the time is up.
  bool readUntil(std::string& seen, const std::string& text, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (seen.find(text) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof(buffer));
      if (got <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Reads whatever else arrives within `limit`.
  void drain(std::string& seen, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof(buffer));
      if (got <= 0) return;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
  }

  void type(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class TerminalWaitTest : public testing::TestWithParam<std::string> {};

TEST_P(TerminalWaitTest, WaitsForOneKeyAndRestoresTheTerminal) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ready());
  const termios before = terminal.settings();
  ASSERT_NE(before.c_lflag & ICANON, 0u);

  TemporaryFolder folder;
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                             std::filesystem::path(folder.path) / "holdings.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int tty = open(terminal.slaveName().c_str(), O_RDWR);
    if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0 ||
        chdir(folder.path.c_str()) != 0) {
      _exit(127);
    }
    execl(HOLDING_VALUE_PROGRAM, HOLDING_VALUE_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string seen;
  bool waited = false;
  bool exited = false;
  int status = 0;
  const auto finish = [&] {
    if (!exited) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  };
  ASSERT_TRUE(terminal.readUntil(seen, "Enter the filename: ", std::chrono::seconds(20))) << seen;
  terminal.type("holdings.txt\n");
  ASSERT_TRUE(terminal.readUntil(seen, "Enter the symbol: ", std::chrono::seconds(20))) << seen;
  terminal.type("KO\n");
  const std::string prompt = "Press any key to continue . . . ";
  if (!terminal.readUntil(seen, prompt, std::chrono::seconds(20))) {
    finish();
    FAIL() << seen;
  }

  // The program switches the terminal to reading single keys just after the prompt.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    const termios during = terminal.settings();
    if ((during.c_lflag & (ICANON | ECHO)) == 0) {
      waited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  terminal.drain(seen, std::chrono::milliseconds(200));
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the program did not wait for a key";
  if (!waited) {
    finish();
    FAIL() << "the terminal was not switched to single keys";
  }

  const std::size_t beforeKey = seen.size();
  terminal.type(GetParam());
  const auto exitDeadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < exitDeadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    terminal.drain(seen, std::chrono::milliseconds(20));
  }
  finish();
  ASSERT_TRUE(exited) << "the program did not end after one key";
  terminal.drain(seen, std::chrono::milliseconds(100));
  ASSERT_TRUE(WIFEXITED(status)) << "the program was ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(seen.substr(beforeKey), "\r\n") << "the key was echoed or more was written";
  EXPECT_TRUE(sameSettings(terminal.settings(), before)) << "the terminal was left changed";
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalWaitTest, testing::Values("x", "\x03"),
                         [](const testing::TestParamInfo<std::string>& key) {
                           return key.param == "x" ? std::string("LetterKey")
                                                   : std::string("CtrlC");
                         });

}  // namespace
