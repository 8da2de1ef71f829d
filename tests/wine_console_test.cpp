// Runs the Windows build under Wine at a console: Wine gives a program started on a terminal a
// real console, whose host draws it on the terminal with escape sequences. Typed names and the
// company names of a UTF-8 file must reach the screen as the characters they are.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/program_runner.h"
#include "tests/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  Terminal terminal;
  ASSERT_TRUE(terminal.ready());
  TemporaryFolder folder;
  if (!c.fileName.empty()) {
    std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "nestle.txt",
                               std::filesystem::path(folder.path) / c.fileName);
  }
  // The console host reads keys raw; typed before it has set the terminal so, a line end would
  // otherwise be changed and echoed by the terminal itself.
  const pid_t child =
      startOnTerminal(terminal, folder.path,
                      {"/usr/bin/env", "WINEDEBUG=-all", "TERM=xterm", "LANG=C.UTF-8",
                       HOLDING_VALUE_WINE, HOLDING_VALUE_WINDOWS_PROGRAM},
                      true);
  ASSERT_GE(child, 0);
  std::string screen;
  bool exited = false;
  int status = 0;
  const auto stop = [&] {
    if (!exited) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  };
  if (!terminal.readUntil(screen, "Enter the filename:", std::chrono::seconds(60))) {
    stop();
    FAIL() << "no file prompt: " << withoutEscapes(screen);
  }
  terminal.type(c.typedName + "\r");
  if (c.status == 0) {
    if (!terminal.readUntil(screen, "Enter the symbol:", std::chrono::seconds(30))) {
      stop();
      FAIL() << "no symbol prompt: " << withoutEscapes(screen);
    }
    terminal.type("NESN\r");
  }
  // The command processor's own wait, in its own words.
  if (!terminal.readUntil(screen, "continue", std::chrono::seconds(30))) {
    stop();
    FAIL() << "no wait: " << withoutEscapes(screen);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal.type("x");
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline && !exited) {
    exited = waitpid(child, &status, WNOHANG) == child;
    terminal.drain(screen, std::chrono::milliseconds(20));
  }
  stop();
  ASSERT_TRUE(exited) << "the program did not end after a key";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  EXPECT_NE(withoutEscapes(screen).find(c.shown), std::string::npos) << withoutEscapes(screen);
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

}  // namespace
