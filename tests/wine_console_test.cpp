// Runs the Windows build under Wine at a console: Wine gives a program started on a terminal a
// real console, whose host draws it on the terminal with escape sequences. Typed names and the
// company names of a UTF-8 file must reach the screen as the characters they are.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/program_runner.h"
#include "tests/pseudo_terminal.h"
#include "tests/system_calls.h"

namespace {

// The screen's text without the console host's escape sequences.
std::string withoutEscapes(const std::string& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] != '\x1b') {
      if (screen[i] != '\r') text.push_back(screen[i]);
      continue;
    }
    if (i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && (screen[i] < 0x40 || screen[i] > 0x7E)) ++i;
    } else if (i + 1 < screen.size() && screen[i + 1] == ']') {
      while (i < screen.size() && screen[i] != '\x07') ++i;
    } else {
      ++i;
    }
  }
  return text;
}

// The process of the command processor that a run started, found by the entry `mark` that the
// run put in its environment, which Wine passes on to the processes a program starts; 0 while
// there is none. Wine puts such a process in a session of its own, under no parent of the run's.
pid_t commandProcessorOf(const std::string& mark) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command;
    std::getline(std::ifstream(entry.path() / "comm"), command);
    if (command != "cmd.exe") continue;
    std::ifstream file(entry.path() / "environ", std::ios::binary);
    const std::string environment = '\0' + std::string(std::istreambuf_iterator<char>(file), {});
    if (environment.find('\0' + mark + '\0') != std::string::npos) return std::stoi(name);
  }
  return 0;
}

// What one run at Wine's console showed and how it ended; `failure` says what went wrong.
struct ConsoleRun {
  std::string screen;
  int status = -1;
  std::string failure;
};

// How a process that waitpid reported ended, in words.
std::string endOf(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// One run of runAtConsole; `started` is set once the console has shown the file prompt.
ConsoleRun runOnceAtConsole(const std::string& folder, const std::string& typedName,
                            const std::string& typedSymbol, bool& started) {
  started = false;
  ConsoleRun run;
  Terminal terminal;
  if (!terminal.ready()) {
    run.failure = "no pseudo-terminal";
    return run;
  }
  // The folder is the run's own, so the mark tells its command processor from any other.
  const std::string mark = "HOLDING_VALUE_CONSOLE_RUN=" + folder;
  // The console host reads keys raw; typed before it has set the terminal so, a line end would
  // otherwise be changed and echoed by the terminal itself.
  const pid_t child =
      startOnTerminal(terminal, folder,
                      {"/usr/bin/env", "WINEDEBUG=-all", "TERM=xterm", "LANG=C.UTF-8", mark,
                       HOLDING_VALUE_WINE, HOLDING_VALUE_WINDOWS_PROGRAM},
                      true);
  if (child < 0) {
    run.failure = "fork failed";
    return run;
  }
  bool exited = false;
  int status = 0;
  const auto fail = [&](const std::string& why) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    run.failure = why + ": " + withoutEscapes(run.screen);
    return run;
  };
  if (!terminal.readUntil(run.screen, "Enter the filename:", child)) {
    waitpid(child, &status, 0);
    run.failure = "no file prompt (" + endOf(status) + "): " + withoutEscapes(run.screen);
    return run;
  }
  started = true;
  terminal.type(typedName + "\r");
  if (!typedSymbol.empty()) {
    if (!terminal.readUntil(run.screen, "Enter the symbol:", child)) {
      return fail("no symbol prompt");
    }
    terminal.type(typedSymbol + "\r");
  }
  // The command processor's own wait, in its own words.
  if (!terminal.readUntil(run.screen, "continue", child)) {
    return fail("no wait");
  }
  // The command processor that waits: it wrote the wait's words.
  pid_t commandProcessor = 0;
  if (!waitFor([&] { return (commandProcessor = commandProcessorOf(mark)) != 0; },
               [child] { return isAlive(child); })) {
    return fail("no command processor");
  }
  // The wait takes a key only once it reads, and may drop one typed before. So a key is typed
  // each time the console host has taken the one before and the command processor is asleep,
  // waiting, until the run ends; one that has ended is no longer asleep.
  const auto ended = [&] {
    terminal.readWritten(run.screen);
    exited = exited || waitpid(child, &status, WNOHANG) == child;
    return exited;
  };
  for (;;) {
    waitFor(
        [&] {
          return ended() || (terminal.pendingInput() == 0 && processState(commandProcessor) == 'S');
        },
        [] { return true; });
    if (exited) break;
    terminal.type("x");
  }
  if (!WIFEXITED(status)) {
    run.failure = "the program did not exit";
    return run;
  }
  run.status = WEXITSTATUS(status);
  return run;
}

// Starts the Windows program at Wine's console in `folder`, types `typedName` at the file
// prompt and, when `typedSymbol` is not empty, that at the symbol prompt, then presses a key
// at the command processor's wait until the program ends.
ConsoleRun runAtConsole(const std::string& folder, const std::string& typedName,
                        const std::string& typedSymbol) {
  // Wine's start has been seen, once in many runs on a loaded machine, to end within
  // milliseconds and show nothing, before the program could run; such a start is made again.
  // A start that shows anything is the run, and a program that fails before its prompt fails
  // each time, so three starts that all fail are the failure.
  std::string failures;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool started = false;
    ConsoleRun run = runOnceAtConsole(folder, typedName, typedSymbol, started);
    if (started || !withoutEscapes(run.screen).empty()) return run;
    failures += (failures.empty() ? "" : "; ") + run.failure;
  }
  ConsoleRun run;
  run.failure = failures;
  return run;
}

struct ConsoleCase {
  std::string name;
  std::string fileName;  // the name the file gets, or empty for none
  std::string typedName;
  std::string shown;  // what the screen must show
  int status;
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class WineConsoleTest : public testing::TestWithParam<ConsoleCase> {};

TEST_P(WineConsoleTest, ShowsTypedNamesAndTheFilesTextsAsTheirCharacters) {
  const ConsoleCase& c = GetParam();
  TemporaryFolder folder;
  if (!c.fileName.empty()) {
    std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "nestle.txt",
                               std::filesystem::path(folder.path) / c.fileName);
  }
  const ConsoleRun run = runAtConsole(folder.path, c.typedName, c.status == 0 ? "NESN" : "");
  ASSERT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_EQ(run.status, c.status);
  EXPECT_NE(withoutEscapes(run.screen).find(c.shown), std::string::npos)
      << withoutEscapes(run.screen);
}

constexpr const char* kReport = "Company Name:                              Nestl\xC3\xA9 S.A.";

INSTANTIATE_TEST_SUITE_P(
    Names, WineConsoleTest,
    testing::Values(ConsoleCase{"accented_name", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", kReport, 0},
                    ConsoleCase{"name_with_umlaut_and_blank",
                                "\xC3\x9C"
                                "bersicht Depot.txt",
                                "\xC3\x9C"
                                "bersicht Depot.txt",
                                kReport, 0},
                    ConsoleCase{"cjk_name", "\xE6\xA0\xAA\xE5\xBC\x8F.txt",
                                "\xE6\xA0\xAA\xE5\xBC\x8F.txt", kReport, 0},
                    ConsoleCase{"missing_name_with_umlaut", "", "fehlt-\xC3\xBC.txt",
                                "Error: failed to open fehlt-\xC3\xBC.txt", 255}),
    [](const testing::TestParamInfo<ConsoleCase>& c) { return c.param.name; });

// A file whose texts are not UTF-8, as an editor that saves in the ANSI code page writes them
// (Windows-1252 under Wine's default locale): the console shows them as that code page's
// characters, and the UTF-8 between them as itself.
TEST(WineConsoleTest, ShowsTextsInTheAnsiCodePageAsItsCharacters) {
  TemporaryFolder folder;
  std::ofstream(std::filesystem::path(folder.path) / "ansi.txt", std::ios::binary)
      << "1\nCAF Caf\xE9 Cr\xE8me \xC3\x9C \xFC# 2 3\n";
  const ConsoleRun run = runAtConsole(folder.path, "ansi.txt", "CAF");
  ASSERT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_EQ(run.status, 0);
  // The console may draw a blank as a move of the cursor, which the screen's text leaves out.
  const std::string screen = withoutEscapes(run.screen);
  const std::size_t name = screen.find("Caf\xC3\xA9 Cr\xC3\xA8me \xC3\x9C");
  ASSERT_NE(name, std::string::npos) << screen;
  EXPECT_NE(screen.find("\xC3\xBC", name), std::string::npos) << screen;
}

}  // namespace

namespace {

// The console gives a typed line in reads of 2,048 units: a line of 2,047 characters fills the
// first with its CR and leaves its LF for the next, and one of 4,095 does so on the second. Each
// such symbol is found whole.
class WineLongLineTest : public testing::TestWithParam<std::size_t> {};

TEST_P(WineLongLineTest, ALineEndCutBetweenReadsIsOneLineEnd) {
  const std::string symbol(GetParam(), 'S');
  TemporaryFolder folder;
  std::ofstream(std::filesystem::path(folder.path) / "long.txt", std::ios::binary)
      << "1\n"
      << symbol << " Long Symbol Inc# 10 2.5\n";
  const ConsoleRun run = runAtConsole(folder.path, "long.txt", symbol);
  ASSERT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(withoutEscapes(run.screen).find("Long Symbol Inc"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Units, WineLongLineTest, testing::Values(2046, 2047, 2048, 4095),
                         [](const testing::TestParamInfo<std::size_t>& c) {
                           return std::to_string(c.param) + "_units";
                         });

}  // namespace
