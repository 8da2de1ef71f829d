// Runs the Windows build under Wine at a console: Wine gives a program started on a terminal a
// real console, whose host draws it on the terminal with escape sequences. Typed names and the
// company names of a UTF-8 file must reach the screen as the characters they are.

#include <gtest/gtest.h>

#include <locale.h>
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

// Every Wine start here is laid out as the last one was, so none meets its loader's heap on an
// address that Windows processes need.
[[maybe_unused]] const bool kFixedAddresses = startProgramsWithoutAddressRandomization();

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
                            const std::string& typedSymbol, const std::string& key,
                            const std::string& locale, bool& started) {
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
                      {"/usr/bin/env", "WINEDEBUG=-all", "TERM=xterm", locale, mark,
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
  // The command processor's own wait, in its own words, which end in "..." in each language.
  if (!terminal.readUntil(run.screen, "...", child)) {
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
    terminal.type(key);
  }
  if (!WIFEXITED(status)) {
    run.failure = "the program did not exit";
    return run;
  }
  run.status = WEXITSTATUS(status);
  return run;
}

// Starts the Windows program at Wine's console in `folder`, in the Unix locale that `locale`
// sets, types `typedName` at the file prompt and, when `typedSymbol` is not empty, that at the
// symbol prompt, then presses `key` at the command processor's wait until the program ends.
ConsoleRun runAtConsole(const std::string& folder, const std::string& typedName,
                        const std::string& typedSymbol, const std::string& key = "x",
                        const std::string& locale = "LANG=C.UTF-8") {
  // Wine's start has been seen, once in many runs on a loaded machine, to end within
  // milliseconds and show nothing, before the program could run; such a start is made again.
  // A start that shows anything is the run, and a program that fails before its prompt fails
  // each time, so three starts that all fail are the failure.
  std::string failures;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool started = false;
    ConsoleRun run = runOnceAtConsole(folder, typedName, typedSymbol, key, locale, started);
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

// A file saved in a double-byte code page, Shift JIS (932), at the console of a Japanese locale:
// each character shows as itself, also where its second byte is an ASCII one ('{' in 本, '\\' in
// ソ), where a piece of 4,096 bytes written to the console would end inside one, whichever byte
// the run starts at, and where a part of 64 KiB of output does. A pair that the code page does
// not have shows as U+FFFD for each byte.
struct CodePageCase {
  std::string name;
  std::string companyName;  // in Shift JIS
  std::string shown;        // in UTF-8
};

void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.name; }

class WineCodePageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(WineCodePageTest, ShowsADoubleByteCodePagesCharactersAsThemselves) {
  // Wine takes the code page from the Unix locale, and its console writes in that locale's.
  const locale_t japanese = newlocale(LC_CTYPE_MASK, "ja_JP.UTF-8", static_cast<locale_t>(0));
  if (japanese == static_cast<locale_t>(0)) {
    GTEST_SKIP() << "this machine lacks the locale ja_JP.UTF-8 (localedef -i ja_JP -f UTF-8 "
                    "ja_JP.UTF-8 makes it)";
  }
  freelocale(japanese);
  TemporaryFolder folder;
  std::ofstream(std::filesystem::path(folder.path) / "sjis.txt", std::ios::binary)
      << "1\nJP " << GetParam().companyName << "# 2 3\n";
  const ConsoleRun run = runAtConsole(folder.path, "sjis.txt", "JP", "x", "LC_ALL=ja_JP.UTF-8");
  ASSERT_TRUE(run.failure.empty()) << run.failure.substr(0, 300);
  EXPECT_EQ(run.status, 0);
  const std::string screen = withoutEscapes(run.screen);
  EXPECT_NE(screen.find(GetParam().shown), std::string::npos) << screen.substr(0, 300);
  const std::string replaced = "\xEF\xBF\xBD";
  if (GetParam().shown.find(replaced) == std::string::npos) {
    EXPECT_EQ(screen.find(replaced), std::string::npos) << "a character shows as U+FFFD";
  }
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    ShiftJis, WineCodePageTest,
    testing::Values(
        // 日本ソ株式会社
        CodePageCase{"second_bytes_in_the_ascii_range",
                     "\x93\xFA\x96\x7B\x83\x5C\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0",
                     "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x82\xBD\xE6\xA0\xAA\xE5\xBC\x8F"
                     "\xE4\xBC\x9A\xE7\xA4\xBE"},
        // 日 2,100 times, whose second byte is a lead byte too, from the run's first byte and
        // after a one-byte ｱ.
        CodePageCase{"a_long_run_from_a_lead_byte", repeated("\x93\xFA", 2100),
                     repeated("\xE6\x97\xA5", 40)},
        CodePageCase{"a_long_run_after_a_single_byte", "\xB1" + repeated("\x93\xFA", 2100),
                     "\xEF\xBD\xB1" + repeated("\xE6\x97\xA5", 40)},
        CodePageCase{"a_pair_the_code_page_lacks", "A\x81\x7FZ",
                     "A\xEF\xBF\xBD\xEF\xBF\xBDZ"},
        // A character whose lead byte is the last of a 64 KiB part of output, after another
        // character, and whose second byte is the first of the next part; one whose second byte,
        // 0xFA, which would begin a UTF-8 sequence, ends the part; and a UTF-8 character, ア, that
        // the part's end cuts after two bytes that the code page would take as one character.
        // The report's label takes the part's first 30 bytes.
        CodePageCase{"a_character_cut_by_a_parts_end",
                     std::string(65'503, 'a') + repeated("\x93\xFA", 2) + std::string(1'000, 'b'),
                     "a\xE6\x97\xA5\xE6\x97\xA5"
                     "b"},
        CodePageCase{"a_utf8_character_cut_by_a_parts_end",
                     std::string(65'504, 'a') + "\xE3\x82\xA2" + std::string(1'000, 'b'),
                     "a\xE3\x82\xA2"
                     "b"},
        CodePageCase{"a_character_that_ends_a_part", std::string(65'504, 'a') + "\x93\xFA" +
                                                          std::string(1'000, 'b'),
                     "a\xE6\x97\xA5"
                     "b"},
        // A run of ｱ and 2,048 日 that ends the part: its first piece of 4,096 bytes would end
        // with the last 日's lead byte, so that 日 is the next piece.
        // A part that starts with a lead byte, its first character's, and ends with 日.
        CodePageCase{"a_part_that_starts_with_a_lead_byte",
                     std::string(65'506, 'a') + repeated("\x93\xFA", 32'768) +
                         std::string(1'000, 'b'),
                     "\xE6\x97\xA5"
                     "b"},
        CodePageCase{"a_run_whose_last_character_ends_the_part_and_a_piece",
                     std::string(61'409, 'a') + "\xB1" + repeated("\x93\xFA", 2048) +
                         std::string(1'000, 'b'),
                     "\xE6\x97\xA5"
                     "b"}),
    [](const testing::TestParamInfo<CodePageCase>& c) { return c.param.name; });

// Output is written to the console in parts of 64 KiB between flushes: a character whose bytes a
// part's end cuts waits for the rest, so the console shows it whole. The report's name line puts
// the lead byte of an "é" last in the first part (its label takes the first 30 bytes).
TEST(WineConsoleTest, ACharacterCutByAPartsEndIsShownWhole) {
  TemporaryFolder folder;
  const std::string name = std::string(65'505, 'a') + "\xC3\xA9" + std::string(1'000, 'b');
  std::ofstream(std::filesystem::path(folder.path) / "long.txt", std::ios::binary)
      << "1\nLONG " << name << "# 5 2.5\n";
  const ConsoleRun run = runAtConsole(folder.path, "long.txt", "LONG");
  ASSERT_TRUE(run.failure.empty()) << run.failure.substr(0, 300);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(withoutEscapes(run.screen).find("a\xC3\xA9"
                                            "b"),
            std::string::npos);
}

// The keys that end or interrupt at the console: Ctrl-Z at the start of a line ends the typed
// input, so the name is empty and fails to open; Ctrl-C at the wait counts as its key, and the
// run keeps its status.
struct ConsoleKeyCase {
  std::string name;
  std::string typedName;
  std::string typedSymbol;
  std::string key;
  std::string shown;
  int status;
};

void PrintTo(const ConsoleKeyCase& c, std::ostream* out) { *out << c.name; }

class WineConsoleKeyTest : public testing::TestWithParam<ConsoleKeyCase> {};

TEST_P(WineConsoleKeyTest, EndsTheRunAsTheKeySays) {
  const ConsoleKeyCase& c = GetParam();
  TemporaryFolder folder;
  std::filesystem::copy_file(std::filesystem::path(HOLDING_VALUE_FIXTURES) / "nestle.txt",
                             std::filesystem::path(folder.path) / "nestle.txt");
  const ConsoleRun run = runAtConsole(folder.path, c.typedName, c.typedSymbol, c.key);
  ASSERT_TRUE(run.failure.empty()) << run.failure;
  EXPECT_EQ(run.status, c.status);
  EXPECT_NE(withoutEscapes(run.screen).find(c.shown), std::string::npos)
      << withoutEscapes(run.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WineConsoleKeyTest,
    testing::Values(ConsoleKeyCase{"ctrl_z_at_the_file_prompt", "\x1a", "", "x",
                                   "^Z\nError: failed to open\nPress", 255},
                    ConsoleKeyCase{"ctrl_c_at_the_wait", "nestle.txt", "NESN", "\x03", kReport, 0}),
    [](const testing::TestParamInfo<ConsoleKeyCase>& c) { return c.param.name; });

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
