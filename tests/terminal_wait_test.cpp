// Runs the built program on a pseudo-terminal and checks the wait for a key at the end of a run:
// it waits for one key without Enter, does not echo it, takes all of that key's bytes and leaves
// the terminal as it found it, also when the key is Ctrl-C, when a signal ends the run during the
// wait, and after the run was stopped and continued.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/platform.h"
#include "testing/file_bytes.h"
#include "tests/program_runner.h"
#include "tests/pseudo_terminal.h"
#include "tests/sanitizers.h"
#include "tests/system_calls.h"

namespace {

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Waits until `terminal` is in the wait's mode, no echo and no line editing, and returns true;
// false when `owner`, the process that would put it there, ended first.
bool takesSingleKeys(const Terminal& terminal, pid_t owner) {
  return waitFor([&terminal] { return (terminal.settings().c_lflag & (ICANON | ECHO)) == 0; },
                 [owner] { return isAlive(owner); });
}

// The program started on a pseudo-terminal and brought to its wait for a key.
class WaitingProgram {
 public:
  // Starts `command` (the program, or a shell that starts it), answers the program's two prompts
  // and waits until it has switched the terminal to reading single keys. `ready()` tells whether
  // all of that worked; `failure()` says why not. Before the program starts, the terminal's
  // reads return once `minBytes` bytes are typed (its VMIN), and the local and input modes
  // `offLocal` and `offInput` are turned off.
  explicit WaitingProgram(const std::vector<std::string>& command = {HOLDING_VALUE_PROGRAM},
                          cc_t minBytes = 1, tcflag_t offLocal = 0, tcflag_t offInput = 0) {
    if (!terminal_.ready()) {
      failure_ = "no pseudo-terminal";
      return;
    }
    termios start = terminal_.settings();
    start.c_cc[VMIN] = minBytes;
    start.c_lflag &= ~offLocal;
    start.c_iflag &= ~offInput;
    if (tcsetattr(terminal_.master(), TCSANOW, &start) != 0) {
      failure_ = "the terminal's settings could not be made";
      return;
    }
    before_ = terminal_.settings();
    std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                               std::filesystem::path(folder_.path) / "holdings.txt");
    child_ = startOnTerminal(terminal_, folder_.path, command);
    if (child_ < 0) {
      failure_ = "fork failed";
      return;
    }
    if (!terminal_.readUntil(seen_, "Enter the filename: ", child_)) {
      failure_ = "no file prompt: " + seen_;
      return;
    }
    terminal_.type("holdings.txt\n");
    if (!terminal_.readUntil(seen_, "Enter the symbol: ", child_)) {
      failure_ = "no symbol prompt: " + seen_;
      return;
    }
    terminal_.type("KO\n");
    if (!terminal_.readUntil(seen_, "Press any key to continue . . . ", child_)) {
      failure_ = "no wait: " + seen_;
      return;
    }
    if (!singleKeys()) {
      failure_ = "the terminal was not switched to single keys";
      return;
    }
    terminal_.readWritten(seen_);
    if (waitpid(child_, &status_, WNOHANG) != 0) {
      exited_ = true;
      failure_ = "the program did not wait for a key";
      return;
    }
    waitStarted_ = seen_.size();
  }

  ~WaitingProgram() {
    if (child_ > 0 && !exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, &status_, 0);
    }
  }

  bool ready() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  Terminal& terminal() { return terminal_; }
  pid_t child() const { return child_; }
  const termios& before() const { return before_; }

  // Waits until the terminal is in the wait's mode; false when the program ended first.
  bool singleKeys() { return takesSingleKeys(terminal_, child_); }

  // Waits for the program to end, and takes all it wrote. No timer ends the wait: a program that
  // does not end is ended by the test's own time limit, and by the terminal's hang-up after it.
  void waitForEnd() {
    while (waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
    }
    exited_ = true;
    terminal_.readWritten(seen_);
  }

  int status() const { return status_; }
  // Everything written on the terminal so far.
  std::string& seen() { return seen_; }
  // What the program wrote after its wait began.
  std::string writtenDuringWait() const { return seen_.substr(waitStarted_); }

 private:
  Terminal terminal_;
  TemporaryFolder folder_;
  termios before_{};
  pid_t child_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string seen_;
  std::size_t waitStarted_ = 0;
  std::string failure_;
};

// What is typed at the wait: its first byte, then the rest, at once or apart.
struct KeyCase {
  std::string name;
  std::string bytes;
  bool restApart = false;  // the rest a byte at a time, each once the program waits for it
  int signalDuring = 0;    // a signal that the run catches, taken before the rest comes
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class TerminalKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeyTest, OneKeyEndsTheWaitWholeAndTheTerminalIsPutBack) {
  WaitingProgram program;
  ASSERT_TRUE(program.ready()) << program.failure();
  if (GetParam().restApart && !showsSystemCalls()) {
    GTEST_SKIP() << "this system does not show what a process waits in";
  }
  const pid_t child = program.child();
  // Typed at once, a key's bytes reach the program together; apart, each byte of the rest only
  // once the program has taken all before it and waits in poll for more. A byte that came after
  // the program had stopped waiting would be left for the shell.
  program.terminal().type(GetParam().restApart ? GetParam().bytes.substr(0, 1) : GetParam().bytes);
  if (GetParam().restApart) {
    const auto waitsForMore = [&program, child] {
      // The terminal first: a poll seen before it shows nothing pending would be the one that
      // the last byte typed ended.
      return waitFor(
          [&program, child] {
            return program.terminal().pendingInput() == 0 && isPoll(systemCallOf(child));
          },
          [child] { return isAlive(child); });
    };
    ASSERT_TRUE(waitsForMore()) << "the program did not wait for the rest of the key";
    if (const int signal = GetParam().signalDuring; signal != 0) {
      ASSERT_EQ(kill(child, signal), 0);
      ASSERT_TRUE(tookSignalAndWaits(child, signal, true))
          << "the program did not take the signal and wait for the rest again";
    }
    for (std::size_t at = 1; at < GetParam().bytes.size(); ++at) {
      if (at > 1) {
        ASSERT_TRUE(waitsForMore()) << "the program did not take byte " << at << " of the key "
                                    << "and wait for the next";
      }
      program.terminal().type(GetParam().bytes.substr(at, 1));
    }
  }
  // A first byte that is neither an escape nor a UTF-8 lead is the whole key: the program waits
  // for nothing more, so a key typed after it is the shell's.
  const auto first = static_cast<unsigned char>(GetParam().bytes[0]);
  if (first != 0x1B && first < 0xC0 && showsSystemCalls()) {
    bool waitedForMore = false;
    waitFor([child, &waitedForMore] {
      waitedForMore = waitedForMore || isPoll(systemCallOf(child));
      return false;
    }, [child] { return isAlive(child); });
    EXPECT_FALSE(waitedForMore) << "the program waited for more after a key of one byte";
  }
  program.waitForEnd();
  ASSERT_TRUE(WIFEXITED(program.status())) << "the program was ended by a signal";
  EXPECT_EQ(WEXITSTATUS(program.status()), 0);
  EXPECT_EQ(program.writtenDuringWait(), "\r\n") << "the key was echoed or more was written";
  EXPECT_TRUE(sameSettings(program.terminal().settings(), program.before()))
      << "the terminal was left changed";
  EXPECT_EQ(program.terminal().pendingInput(), 0) << "part of the key was left for the shell";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeyTest,
    testing::Values(KeyCase{"Letter", "x"}, KeyCase{"CtrlC", "\x03"}, KeyCase{"ArrowUp", "\x1b[A"},
                    KeyCase{"F1", "\x1bOP"}, KeyCase{"UWithDiaeresis", "\xc3\xbc"},
                    KeyCase{"CtrlS", "\x13"}, KeyCase{"CtrlQ", "\x11"}, KeyCase{"CtrlV", "\x16"},
                    // An escape sequence whose bytes arrive apart, as over
                    // a slow link, is still one key.
                    KeyCase{"ArrowUpArrivingApart", "\x1b[A", true},
                    // So is a character whose continuation bytes arrive
                    // after its lead byte, as a paste may send them.
                    KeyCase{"UWithDiaeresisArrivingApart", "\xc3\xbc", true},
                    KeyCase{"EuroSignArrivingApart", "\xe2\x82\xac", true},
                    // The lowest lead byte, 0xC0, waits for more too.
                    KeyCase{"LeadByteC0ArrivingApart", "\xc0\x80", true},
                    // And one whose rest comes after a caught signal.
                    KeyCase{"UWithDiaeresisAcrossACaughtSignal", "\xc3\xbc", true, SIGCONT},
                    // A second key typed with the first is dropped, so
                    // that it does not reach the shell.
                    KeyCase{"TwoKeysAtOnce", "xy"}),
    [](const testing::TestParamInfo<KeyCase>& c) { return c.param.name; });

class TerminalSignalTest : public testing::TestWithParam<int> {};

TEST_P(TerminalSignalTest, ASignalDuringTheWaitEndsTheRunWithTheTerminalPutBack) {
  WaitingProgram program;
  ASSERT_TRUE(program.ready()) << program.failure();
  ASSERT_EQ(kill(program.child(), GetParam()), 0);
  program.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(program.status())) << "the program did not end by the signal";
  EXPECT_EQ(WTERMSIG(program.status()), GetParam());
  EXPECT_TRUE(sameSettings(program.terminal().settings(), program.before()))
      << "the terminal was left changed";
}

// Every signal that can be caught and whose default action ends the process, but PIPE and XFSZ,
// which the run ignores; the crash signals among them, and the first and last real-time signals.
INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP,
                                         SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPWR,
                                         SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX),
                         [](const testing::TestParamInfo<int>& c) {
                           const char* const name = sigabbrev_np(c.param);
                           if (name != nullptr) return std::string(name);
                           return c.param == SIGRTMAX
                                      ? std::string("RTMAX")
                                      : "RTMIN" + std::to_string(c.param - SIGRTMIN);
                         });

// On the smallest stack a program writing one line with iostreams runs on, the wait still takes
// a whole key, a signal caught during it (SIGCONT, whose handler sets the wait's settings again)
// still returns to it, and the terminal is put back. Only the environment the run needs is
// given: its strings stand on the stack too.
TEST(TerminalWaitTest, WorksOnASixteenKibibyteStack) {
#ifdef HOLDING_VALUE_ASAN
  GTEST_SKIP() << "AddressSanitizer needs a stack of its own far beyond 16 KiB";
#endif
  // The environment goes first, before anything runs on the small stack; the shell becomes the
  // program.
  WaitingProgram program({"/usr/bin/env", "-i", "/bin/sh", "-c", "ulimit -s 16 && exec \"$0\"",
                          HOLDING_VALUE_PROGRAM});
  ASSERT_TRUE(program.ready()) << program.failure();
  EXPECT_NE(program.seen().find("24432.00"), std::string::npos) << program.seen();
  ASSERT_EQ(kill(program.child(), SIGCONT), 0);
  if (showsSystemCalls()) {
    ASSERT_TRUE(tookSignalAndWaits(program.child(), SIGCONT, false))
        << "the program did not take the signal and wait for the key again";
  }
  program.terminal().type("\xC3\xBC");
  program.waitForEnd();
  ASSERT_TRUE(WIFEXITED(program.status())) << program.seen();
  EXPECT_EQ(WEXITSTATUS(program.status()), 0) << program.seen();
  EXPECT_TRUE(sameSettings(program.terminal().settings(), program.before()));
}

// A handler of the test's own, which the wait must put back.
extern "C" void ownHandler(int) {}

// Whether each of `signals` has ownHandler as its handler.
bool ownHandlersInPlace(const std::vector<int>& signals) {
  for (const int number : signals) {
    struct sigaction now {};
    if (sigaction(number, nullptr, &now) != 0 || now.sa_handler != ownHandler) return false;
  }
  return true;
}

// The wait sets handlers of its own for the signals that end or stop a process, and puts back
// the ones it replaced when it ends: a process that waits twice on a terminal finds its own
// handlers after each wait, for an ending signal, a real-time one, the suspend and the continue.
TEST(TerminalWaitTest, TheWaitPutsBackTheHandlersItReplaced) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ready());
  std::vector<int> signals = {SIGTERM, SIGQUIT, SIGTSTP, SIGCONT};
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    endWithTheTest();
    setsid();
    const int tty = open(terminal.slaveName().c_str(), O_RDWR);
    if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0) _exit(2);
    for (const int number : signals) {
      struct sigaction own {};
      own.sa_handler = ownHandler;
      sigemptyset(&own.sa_mask);
      sigaction(number, &own, nullptr);
    }
    for (int wait = 0; wait < 2; ++wait) {
      waitForKey(std::cin, std::cout);
      if (!ownHandlersInPlace(signals)) _exit(1);
    }
    _exit(0);
  }
  for (int wait = 0; wait < 2; ++wait) {
    std::string seen;
    ASSERT_TRUE(terminal.readUntil(seen, "Press any key to continue", child)) << seen;
    ASSERT_TRUE(takesSingleKeys(terminal, child));
    // The next prompt comes once this wait has put the terminal back.
    terminal.type("x");
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a handler that the wait replaced was not put back";
}

// A terminal left to return from a read at once, with nothing typed (VMIN 0, as a program may
// leave it), still has the wait wait for a key: the wait asks for a byte at least.
TEST(TerminalWaitTest, WaitsForAKeyOnATerminalWhoseReadsReturnAtOnce) {
  if (!showsSystemCalls()) GTEST_SKIP() << "this system does not show what a process waits in";
  WaitingProgram program({HOLDING_VALUE_PROGRAM}, 0);
  ASSERT_TRUE(program.ready()) << program.failure();
  ASSERT_TRUE(waitsIn(program.child(), SYS_read)) << "the wait ended without a key";
  program.terminal().type("x");
  program.waitForEnd();
  ASSERT_TRUE(WIFEXITED(program.status()));
  EXPECT_EQ(WEXITSTATUS(program.status()), 0);
  EXPECT_TRUE(sameSettings(program.terminal().settings(), program.before()));
}

// Ctrl-Z's signal, SIGTSTP, stops the run with the terminal put back as it was, so that the shell
// gets its terminal whole, and the wait takes single keys again once the shell continues it, as
// often as that happens. A shell with job control starts the program: only a process group whose
// parent shares its session may stop on SIGTSTP.
// A terminal may also start in the wait's own mode, as another program's raw mode leaves it; the
// shell then gives it back unchanged, and the prompt is drawn again because the run stopped.
struct SuspendCase {
  int stops;
  bool startInWaitMode;
};

class TerminalSuspendTest : public testing::TestWithParam<SuspendCase> {};

TEST_P(TerminalSuspendTest, EachSuspendPutsTheTerminalBackWhileStopped) {
  const int stops = GetParam().stops;
  std::string script = "set -m; \"$0\"";
  for (int stop = 1; stop <= stops; ++stop) {
    script += "; echo STOPPED" + std::to_string(stop) + "; read line; fg";
  }
  const bool raw = GetParam().startInWaitMode;
  // The terminal's settings tell that the wait has begun only where they change; a terminal
  // already in its mode shows nothing, and the program's read for the key must tell it.
  if (raw && !showsSystemCalls()) {
    GTEST_SKIP() << "this system does not show what a process waits in";
  }
  WaitingProgram shell({"/bin/sh", "-c", script, HOLDING_VALUE_PROGRAM}, 1,
                       raw ? static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN) : 0,
                       raw ? static_cast<tcflag_t>(IXON) : 0);
  ASSERT_TRUE(shell.ready()) << shell.failure();
  Terminal& terminal = shell.terminal();
  std::ifstream children("/proc/" + std::to_string(shell.child()) + "/task/" +
                         std::to_string(shell.child()) + "/children");
  pid_t program = 0;
  if (!(children >> program)) GTEST_SKIP() << "this system does not list a process's children";
  for (int stop = 1; stop <= stops; ++stop) {
    // A stop counts for the wait once it reads for the key: before that, its handlers may not be
    // there yet, nor, after a continue, set again.
    if (showsSystemCalls()) {
      ASSERT_TRUE(waitsIn(program, SYS_read)) << "the wait ended: " << shell.seen();
    }
    ASSERT_EQ(kill(program, SIGTSTP), 0);
    ASSERT_TRUE(terminal.readUntil(shell.seen(), "STOPPED" + std::to_string(stop), shell.child()))
        << "the program did not stop: " << shell.seen();
    EXPECT_TRUE(sameSettings(terminal.settings(), shell.before()))
        << "the terminal was left in the wait's settings while stopped, stop " << stop;
    terminal.type("\n");
    EXPECT_TRUE(shell.singleKeys()) << "the wait did not take single keys again, stop " << stop;
    // The shell has written its lines meanwhile: the prompt is drawn again, on a line of its own.
    std::string resumed;
    EXPECT_TRUE(terminal.readUntil(resumed, "\r\nPress any key to continue . . . ", shell.child()))
        << "the prompt was not drawn again, stop " << stop << ": " << resumed;
    shell.seen() += resumed;
  }
  // A continue that finds the run not stopped, with the terminal in the wait's mode, draws
  // nothing again.
  if (showsSystemCalls()) {
    const std::size_t before = shell.seen().size();
    ASSERT_EQ(kill(program, SIGCONT), 0);
    ASSERT_TRUE(tookSignalAndWaits(program, SIGCONT, false));
    terminal.readWritten(shell.seen());
    EXPECT_EQ(shell.seen().substr(before), "") << "a continue without a stop drew the prompt";
  }
  terminal.type("x");
  shell.waitForEnd();
  ASSERT_TRUE(WIFEXITED(shell.status())) << shell.seen();
  EXPECT_EQ(WEXITSTATUS(shell.status()), 0) << shell.seen();
  EXPECT_TRUE(sameSettings(terminal.settings(), shell.before()));
}

INSTANTIATE_TEST_SUITE_P(Stops, TerminalSuspendTest,
                         testing::Values(SuspendCase{1, false}, SuspendCase{2, false},
                                         SuspendCase{1, true}, SuspendCase{2, true}),
                         [](const testing::TestParamInfo<SuspendCase>& c) {
                           return std::string(c.param.stops == 1 ? "Once" : "Twice") +
                                  (c.param.startInWaitMode ? "FromTheWaitsMode" : "");
                         });

// The stop and continue, from a terminal with flow control on, and from one with it off, whose
// input modes are then the wait's own: the local modes alone tell that the shell had it.
class TerminalContinueTest : public testing::TestWithParam<tcflag_t> {};

TEST_P(TerminalContinueTest, AfterAStopTheWaitTakesSingleKeysAgain) {
  WaitingProgram program({HOLDING_VALUE_PROGRAM}, 1, 0, GetParam());
  ASSERT_TRUE(program.ready()) << program.failure();
  ASSERT_EQ(kill(program.child(), SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(program.child(), &status, WUNTRACED), program.child());
  ASSERT_TRUE(WIFSTOPPED(status));
  // A shell puts its own settings back while a job is stopped.
  termios shell = program.before();
  ASSERT_EQ(tcsetattr(program.terminal().master(), TCSANOW, &shell), 0);
  ASSERT_EQ(kill(program.child(), SIGCONT), 0);
  EXPECT_TRUE(program.singleKeys()) << "the wait did not take single keys again";
  program.terminal().type("x");
  program.waitForEnd();
  ASSERT_TRUE(WIFEXITED(program.status()));
  EXPECT_EQ(WEXITSTATUS(program.status()), 0);
  // The shell had the terminal while the run was stopped: the prompt is drawn again.
  EXPECT_EQ(program.writtenDuringWait(), "\r\nPress any key to continue . . . \r\n")
      << "the key was echoed, or the prompt was not drawn again";
  EXPECT_TRUE(sameSettings(program.terminal().settings(), program.before()));
}

INSTANTIATE_TEST_SUITE_P(FlowControl, TerminalContinueTest,
                         testing::Values(tcflag_t{0}, tcflag_t{IXON}),
                         [](const testing::TestParamInfo<tcflag_t>& c) {
                           return std::string(c.param == 0 ? "On" : "Off");
                         });

// A run in a session of its own, with no shell, is in an orphaned process group, which the
// system does not stop for SIGTSTP: the wait then takes single keys again at once, as after a
// stop and continue.
TEST(TerminalStopTest, ASuspendThatDoesNotStopLeavesTheWaitTakingSingleKeys) {
  if (!showsSystemCalls()) GTEST_SKIP() << "this system does not show what a process waits in";
  WaitingProgram program;
  ASSERT_TRUE(program.ready()) << program.failure();
  ASSERT_EQ(kill(program.child(), SIGTSTP), 0);
  ASSERT_TRUE(tookSignalAndWaits(program.child(), SIGTSTP, false))
      << "the program did not take the signal and wait for the key again";
  const bool singleKeys = (program.terminal().settings().c_lflag & (ICANON | ECHO)) == 0;
  EXPECT_TRUE(singleKeys) << "the wait went on with the terminal's own settings";
  // A line end, too, where the terminal was left to read whole lines.
  program.terminal().type(singleKeys ? "x" : "x\n");
  program.waitForEnd();
  ASSERT_TRUE(WIFEXITED(program.status()));
  EXPECT_EQ(WEXITSTATUS(program.status()), 0);
  EXPECT_TRUE(sameSettings(program.terminal().settings(), program.before()));
}

// With standard output redirected, a stop and a continue at the wait change nothing it writes:
// the prompt is drawn again only on a terminal.
TEST(TerminalRedirectedStopTest, OutputIsTheSameAfterAStop) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ready());
  TemporaryFolder folder;
  const std::filesystem::path place(folder.path);
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "holdings.txt",
                             place / "holdings.txt");
  const pid_t shell =
      startOnTerminal(terminal, folder.path,
                      {"/bin/sh", "-c", "set -m; \"$0\" > out.txt; echo STOPPED; read line; fg",
                       HOLDING_VALUE_PROGRAM});
  ASSERT_GT(shell, 0);
  std::string seen;
  const auto end = [&] {
    kill(shell, SIGKILL);
    int ignored = 0;
    waitpid(shell, &ignored, 0);
  };
  terminal.type("holdings.txt\nKO\n");
  if (!takesSingleKeys(terminal, shell)) {
    end();
    FAIL() << "the wait did not start";
  }
  std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                         "/children");
  pid_t program = 0;
  if (!(children >> program)) {
    end();
    GTEST_SKIP() << "this system does not list a process's children";
  }
  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(terminal.readUntil(seen, "STOPPED", shell)) << seen;
  terminal.type("\n");
  ASSERT_TRUE(takesSingleKeys(terminal, shell)) << "the wait did not take single keys again";
  terminal.type("x");
  // A run that does not end is ended by the test's own time limit.
  int status = 0;
  while (waitpid(shell, &status, 0) < 0 && errno == EINTR) {
  }
  terminal.readWritten(seen);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  EXPECT_EQ(fileBytes(place / "out.txt"),
            fileBytes(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "expected/report.out"));
  EXPECT_EQ(seen.find("Press any key"), std::string::npos) << seen;
}

}  // namespace
