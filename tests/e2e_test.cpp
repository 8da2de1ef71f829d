// Runs the built program in a fresh folder with fixture files and typed input, and compares its
// standard output byte for byte and its exit status.
//
// Flags (after the test framework's own): --program=PATH runs that executable instead of the one
// built beside these tests; --runner=COMMAND starts it through COMMAND (such as wine); --windows
// expects a Windows build: CRLF line ends in the output are read as LF, and cases whose meaning
// differs on Windows file systems are skipped; --stack-kib=N runs the small-stack cases on a stack
// of N KiB in place of the smallest that every run must work with (scripts/stack-runs.sh).

#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/file_bytes.h"
#include "testing/texts.h"
#include "tests/program_runner.h"
#include "tests/sanitizers.h"

namespace {

struct Settings {
  std::string program = HOLDING_VALUE_PROGRAM;
  std::string runner;
  bool windows = false;
  std::filesystem::path fixtures = HOLDING_VALUE_FIXTURES;
  std::uint64_t smallStackKiB = 0;  // the small-stack cases' stack, or 0 for the smallest promised
};

Settings& settings() {
  static Settings value;
  return value;
}

std::string withoutCarriageReturns(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result.push_back(text[i]);
  }
  return result;
}

// A fixture file and the name it gets in the run's folder.
struct PlacedFile {
  std::string fixture;
  std::string name;
};

// One run of the program: the files and folders it finds, what is typed, what it must write.
struct RunCase {
  std::string name;
  std::vector<PlacedFile> files;
  std::string typed;
  std::string expected;  // the file under fixtures/expected without its ".out"
  int exitCode;
  std::vector<std::string> folders = {};
  std::vector<std::string> environment = {};
  std::string notOnWindows = {};  // why the case does not hold on Windows, or empty for none
  std::string onlyOnWindows = {};  // why it holds on Windows alone, or empty for none
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// The command that starts the program under test: through its runner (Wine) where it has one.
std::vector<std::string> programCommand() {
  std::vector<std::string> command;
  if (!settings().runner.empty()) command.push_back(settings().runner);
  command.push_back(settings().program);
  return command;
}

// Runs the program under test in `folder` with `typed` as its input, with a stack of
// `stackLimit` bytes when that is not 0; Windows line ends in its output are read as LF.
ProgramResult runInFolder(const std::string& folder, const std::string& typed,
                          std::vector<std::string> environment, std::uint64_t stackLimit = 0) {
  const std::vector<std::string> command = programCommand();
  environment.push_back("WINEDEBUG=-all");
  RunOptions options;
  options.environment = std::move(environment);
  options.stackLimit = stackLimit;
  // The environment's strings stand on the stack, and so does the system's loader: on a small
  // stack only what the case asks for is given.
  options.onlyThatEnvironment = stackLimit != 0;
  ProgramResult result = runProgram(command, folder, typed, options);
  if (settings().windows) result.output = withoutCarriageReturns(result.output);
  return result;
}

// Places the fixture files and folders in a new folder and runs the program there.
ProgramResult runCase(const std::vector<PlacedFile>& files, const std::vector<std::string>& folders,
                      const std::string& typed, const std::vector<std::string>& environment,
                      std::uint64_t stackLimit = 0) {
  TemporaryFolder folder;
  for (const PlacedFile& file : files) {
    std::filesystem::copy_file(settings().fixtures / file.fixture,
                               std::filesystem::path(folder.path) / file.name);
  }
  for (const std::string& name : folders) {
    std::filesystem::create_directory(std::filesystem::path(folder.path) / name);
  }
  return runInFolder(folder.path, typed, environment, stackLimit);
}

// The wait for a key that ends every expected output. On Windows the command processor writes
// its own prompt there, in its own words and language, so only its presence is checked.
constexpr std::string_view kOwnWait = "Press any key to continue . . . \n";

// The text itself when it is short enough to read in a failure message, otherwise its size.
std::string shown(const std::string& text) {
  if (text.size() <= 4096) return text;
  std::ostringstream size;
  size << '(' << text.size() << " bytes)";
  return size.str();
}

void expectDialogue(const std::string& output, const std::string& expected) {
  if (!settings().windows) {
    EXPECT_TRUE(output == expected) << "output:\n"
                                    << shown(output) << "\nexpected:\n"
                                    << shown(expected);
    return;
  }
  ASSERT_TRUE(expected.ends_with(kOwnWait));
  const std::string dialogue = expected.substr(0, expected.size() - kOwnWait.size());
  EXPECT_TRUE(output.starts_with(dialogue)) << "output:\n"
                                            << shown(output) << "\nexpected to start with:\n"
                                            << shown(dialogue);
  EXPECT_GT(output.size(), dialogue.size()) << "the command processor did not wait for a key";
}

// The locale that an "LC_ALL=name" entry of `environment` asks for, when this machine lacks it;
// empty when every locale asked for is there.
std::string missingLocale(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (!entry.starts_with("LC_ALL=")) continue;
    const std::string name = entry.substr(7);
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), locale_t{});
    if (locale == locale_t{}) return name;
    freelocale(locale);
  }
  return "";
}

class RunTest : public testing::TestWithParam<RunCase> {};

// Why `c` cannot run here, or empty when it can.
std::string whyNotHere(const RunCase& c) {
  if (!c.notOnWindows.empty() && settings().windows) return c.notOnWindows;
  if (!c.onlyOnWindows.empty() && !settings().windows) return c.onlyOnWindows;
  const std::string locale = missingLocale(c.environment);
  if (!locale.empty()) return "the locale " + locale + " is not installed here";
  return "";
}

// Runs `c`, on a stack of `stackLimit` bytes when that is not 0, and checks that it writes its
// expected dialogue, byte for byte, ends with its status and writes nothing to standard error.
void expectRunAsExpected(const RunCase& c, std::uint64_t stackLimit) {
  const ProgramResult result = runCase(c.files, c.folders, c.typed, c.environment, stackLimit);
  EXPECT_EQ(result.signal, 0);
  // Where Windows' text mode reads a file otherwise (a byte 0x1A ends it there), the expected
  // dialogue has a Windows form of its own.
  std::filesystem::path expected = settings().fixtures / "expected" / (c.expected + ".out");
  const std::filesystem::path windowsForm =
      settings().fixtures / "expected" / (c.expected + ".windows.out");
  if (settings().windows && std::filesystem::exists(windowsForm)) expected = windowsForm;
  expectDialogue(result.output, fileBytes(expected));
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.errors, "");
}

TEST_P(RunTest, WritesTheExpectedDialogueAndExitStatus) {
  if (const std::string why = whyNotHere(GetParam()); !why.empty()) GTEST_SKIP() << why;
  expectRunAsExpected(GetParam(), 0);
}

// The smallest stack a run must work with, as a program that writes one line with iostreams
// does: the system's loader and the environment take some of it, and where the stack starts is
// random by up to a few KiB. Each path writes the same bytes there as with the usual 8 MiB.
constexpr std::uint64_t kSmallestStack = 16 << 10;

TEST_P(RunTest, WritesTheSameOnASixteenKibibyteStack) {
#ifdef HOLDING_VALUE_ASAN
  GTEST_SKIP() << "AddressSanitizer needs a stack of its own far beyond 16 KiB";
#endif
  if (!settings().runner.empty()) {
    GTEST_SKIP() << "the runner (" << settings().runner << ") needs a stack of its own";
  }
  if (const std::string why = whyNotHere(GetParam()); !why.empty()) GTEST_SKIP() << why;
  expectRunAsExpected(GetParam(), settings().smallStackKiB == 0 ? kSmallestStack
                                                                : settings().smallStackKiB << 10);
}

const std::vector<PlacedFile> kHoldings = {{"holdings.txt", "holdings.txt"}};

// Why a case does not hold on Windows.
const std::string kDropsTrailingBlanks = "Windows drops trailing blanks from file names";
const std::string kEndsAtSubstitute = "Windows text mode ends the holdings file at its byte 0x1A";
const std::string kNamesAreBytes = "a file name is its bytes here, not characters of a code page";
const std::string kNamesAreCharacters =
    "Windows reads a name that is not UTF-8 in its ANSI code page";
const std::vector<PlacedFile> kEdgeValues = {{"edge_values.txt", "edge.txt"}};

// Exit statuses as a shell sees them: 0, and -1, -2, -3 taken modulo 256.
constexpr int kReported = 0;
constexpr int kOpenFailed = 255;
constexpr int kNotFound = 254;
constexpr int kInvalidCount = 253;

INSTANTIATE_TEST_SUITE_P(
    Reports, RunTest,
    testing::Values(
        RunCase{"report", kHoldings, "holdings.txt\nKO\n", "report", kReported},
        RunCase{"report_long_name", kHoldings, "holdings.txt\nBRK.B\n", "report_long_name",
                kReported},
        RunCase{"report_in_a_german_locale",
                kHoldings,
                "holdings.txt\nKO\n",
                "report",
                kReported,
                {},
                {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}},
        RunCase{"report_from_crlf_file",
                {{"holdings_crlf.txt", "holdings.txt"}},
                "holdings.txt\nKO\n",
                "report",
                kReported},
        RunCase{"report_without_final_newline", kHoldings, "holdings.txt\nKO", "report", kReported},
        RunCase{"name_with_blanks",
                {{"holdings.txt", " spaced.txt "}},
                " spaced.txt \nKO\n",
                "report",
                kReported,
                {},
                {},
                kDropsTrailingBlanks},
        RunCase{"equal_symbols",
                {{"equal_symbols.txt", "equal.txt"}},
                "equal.txt\nB\n",
                "equal_symbols",
                kReported},
        RunCase{"zero_shares", kEdgeValues, "edge.txt\nZERO\n", "zero_shares", kReported},
        RunCase{"value_rounded_once", kEdgeValues, "edge.txt\nTENTH\n", "tenths", kReported},
        RunCase{"negative_shares", kEdgeValues, "edge.txt\nNEG\n", "negative_shares", kReported},
        RunCase{"tab_after_price", kEdgeValues, "edge.txt\nTAB\n", "tab_after_price", kReported},
        RunCase{"fewer_records_than_count",
                {{"fewer_records.txt", "few.txt"}},
                "few.txt\n\n",
                "fewer_records",
                kReported},
        RunCase{"name_without_terminator",
                {{"no_terminator.txt", "no_hash.txt"}},
                "no_hash.txt\nNOHASH\n",
                "no_terminator",
                kReported}));

INSTANTIATE_TEST_SUITE_P(NotFound, RunTest,
                         testing::Values(RunCase{"letter_case_counts", kHoldings,
                                                 "holdings.txt\nmsft\n", "not_found", kNotFound},
                                         RunCase{"trailing_blank_in_symbol", kHoldings,
                                                 "holdings.txt\nMSFT \n", "not_found", kNotFound},
                                         RunCase{"input_ends_at_symbol_prompt", kHoldings,
                                                 "holdings.txt\n", "not_found", kNotFound},
                                         RunCase{"count_line_without_number",
                                                 {{"no_count.txt", "no_count.txt"}},
                                                 "no_count.txt\nAAA\n",
                                                 "no_count",
                                                 kNotFound},
                                         RunCase{"count_below_records",
                                                 {{"short_count.txt", "short.txt"}},
                                                 "short.txt\nAAA\n",
                                                 "short_count",
                                                 kNotFound}));

INSTANTIATE_TEST_SUITE_P(OpenFailures, RunTest,
                         testing::Values(RunCase{"missing_file", kHoldings, "missing.txt\nKO\n",
                                                 "open_failed", kOpenFailed},
                                         RunCase{"empty_name", kHoldings, "\nKO\n",
                                                 "open_failed_empty", kOpenFailed},
                                         RunCase{"input_ends_at_file_prompt", kHoldings, "",
                                                 "open_failed_empty", kOpenFailed},
                                         RunCase{"name_is_a_folder",
                                                 kHoldings,
                                                 "folder\nKO\n",
                                                 "open_failed_folder",
                                                 kOpenFailed,
                                                 {"folder"}},
                                         RunCase{"trailing_blank_in_name",
                                                 kHoldings,
                                                 "holdings.txt \nKO\n",
                                                 "open_failed_trailing_blank",
                                                 kOpenFailed,
                                                 {},
                                                 {},
                                                 kDropsTrailingBlanks}));

INSTANTIATE_TEST_SUITE_P(InvalidCounts, RunTest,
                         testing::Values(RunCase{"negative_count",
                                                 {{"negative_count.txt", "h.txt"}},
                                                 "h.txt\nAAA\n",
                                                 "negative_count",
                                                 kInvalidCount},
                                         RunCase{"count_beyond_memory",
                                                 {{"huge_count.txt", "h.txt"}},
                                                 "h.txt\nAAA\n",
                                                 "huge_count",
                                                 kInvalidCount},
                                         RunCase{"count_beyond_32_bits",
                                                 {{"overflow_count.txt", "h.txt"}},
                                                 "h.txt\nAAA\n",
                                                 "huge_count",
                                                 kInvalidCount}));

// Names and texts beyond ASCII, typed as UTF-8 and kept in the file as UTF-8: the bytes go
// through unchanged, and on Windows the names open through the system's wide calls.
INSTANTIATE_TEST_SUITE_P(NonAsciiNames, RunTest,
                         testing::Values(RunCase{"accented_name",
                                                 {{"nestle.txt", "caf\xC3\xA9.txt"}},
                                                 "caf\xC3\xA9.txt\nNESN\n",
                                                 "nestle",
                                                 kReported},
                                         RunCase{"name_with_umlaut_and_blank",
                                                 {{"nestle.txt",
                                                   "\xC3\x9C"
                                                   "bersicht Depot.txt"}},
                                                 "\xC3\x9C"
                                                 "bersicht Depot.txt\nNESN\n",
                                                 "nestle",
                                                 kReported},
                                         RunCase{"cjk_name",
                                                 {{"nestle.txt", "\xE6\xA0\xAA\xE5\xBC\x8F.txt"}},
                                                 "\xE6\xA0\xAA\xE5\xBC\x8F.txt\nNESN\n",
                                                 "nestle",
                                                 kReported},
                                         RunCase{"missing_name_with_umlaut", kHoldings,
                                                 "fehlt-\xC3\xBC.txt\nKO\n", "open_failed_umlaut",
                                                 kOpenFailed},
                                         // Typed in the ANSI code page (Windows-1252
                                         // under Wine's default locale), as a program that
                                         // writes no UTF-8 types it: elsewhere a name is its
                                         // bytes, which name no file here.
                                         RunCase{"name_in_the_ansi_code_page",
                                                 {{"nestle.txt", "caf\xC3\xA9.txt"}},
                                                 "caf\xE9.txt\nNESN\n",
                                                 "nestle",
                                                 kReported,
                                                 {},
                                                 {},
                                                 {},
                                                 kNamesAreBytes},
                                         RunCase{"one_character_in_the_ansi_code_page",
                                                 {{"nestle.txt", "\xC3\xA9"}},
                                                 "\xE9\nNESN\n",
                                                 "nestle",
                                                 kReported,
                                                 {},
                                                 {},
                                                 {},
                                                 kNamesAreBytes},
                                         RunCase{"name_not_utf8_is_its_bytes",
                                                 {{"nestle.txt", "caf\xC3\xA9.txt"}},
                                                 "caf\xE9.txt\nNESN\n",
                                                 "open_failed_latin1",
                                                 kOpenFailed,
                                                 {},
                                                 {},
                                                 kNamesAreCharacters},
                                         RunCase{"byte_order_mark",
                                                 {{"byte_order_mark.txt", "bom.txt"}},
                                                 "bom.txt\nBBB\n",
                                                 "byte_order_mark",
                                                 kReported}));

// Hostile files whose outcome is fixed exactly.
INSTANTIATE_TEST_SUITE_P(
    HostileInput, RunTest,
    testing::Values(
        RunCase{"price_beyond_double_range",
                {{"extreme_numbers.txt", "x.txt"}},
                "x.txt\nBIG\n",
                "extreme_big",
                kReported},
        RunCase{"value_beyond_double_range",
                {{"extreme_numbers.txt", "x.txt"}},
                "x.txt\nINF\n",
                "extreme_inf",
                kReported},
        RunCase{"shares_below_32_bits",
                {{"extreme_numbers.txt", "x.txt"}},
                "x.txt\nNEG\n",
                "extreme_neg",
                kReported},
        RunCase{"count_below_32_bits",
                {{"negative_overflow_count.txt", "x.txt"}},
                "x.txt\n",
                "negative_overflow_count",
                kInvalidCount},
        RunCase{"empty_file", {{"empty.txt", "x.txt"}}, "x.txt\nAAA\n", "empty_file", kNotFound},
        RunCase{"carriage_returns_only",
                {{"cr_only.txt", "x.txt"}},
                "x.txt\nAAA\n",
                "cr_only",
                kNotFound},
        // Windows text mode ends a file at byte 0x1A, so these hold on POSIX systems only.
        RunCase{"substitute_byte_in_line",
                {{"nul_and_substitute.txt", "x.txt"}},
                "x.txt\nSUB\x1a\n",
                "nul_and_substitute",
                kReported,
                {},
                {},
                kEndsAtSubstitute},
        RunCase{"nul_byte_in_symbol",
                {{"nul_and_substitute.txt", "x.txt"}},
                std::string("x.txt\nA\0B\n", 10),
                "nul_symbol",
                kReported,
                {},
                {},
                kEndsAtSubstitute}));

// Typed input redirected from a file is read in the system's text mode where it has one: on
// Windows a CR LF line end reads as LF and a byte 0x1A ends the input, wherever it stands, as
// lines typed at the console end; elsewhere both are bytes of the line. Each case has its outcome
// on each kind of system.
struct TypedBytesCase {
  std::string name;
  std::string typed;
  std::string expected;  // on POSIX systems: the file under fixtures/expected without its ".out"
  int exitCode;
  std::string windowsExpected;  // and on Windows
  int windowsExitCode;
};

void PrintTo(const TypedBytesCase& c, std::ostream* out) { *out << c.name; }

class TypedBytesTest : public testing::TestWithParam<TypedBytesCase> {};

TEST_P(TypedBytesTest, AreReadInTheSystemsTextMode) {
  const TypedBytesCase& c = GetParam();
  const ProgramResult result = runCase(kHoldings, {}, c.typed, {});
  EXPECT_EQ(result.signal, 0);
  const std::string expected = settings().windows ? c.windowsExpected : c.expected;
  expectDialogue(result.output, fileBytes(settings().fixtures / "expected" / (expected + ".out")));
  EXPECT_EQ(result.exitCode, settings().windows ? c.windowsExitCode : c.exitCode);
  EXPECT_EQ(result.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, TypedBytesTest,
    testing::Values(
        // Elsewhere the CR is the name's last byte, and no file has that name.
        TypedBytesCase{"crlf_typed_lines", "holdings.txt\r\nKO\r\n", "open_failed_cr", kOpenFailed,
                       "report", kReported},
        // On Windows the input ends after KO, whose line is then whole.
        TypedBytesCase{"substitute_byte_ends_the_typed_input", "holdings.txt\nKO\x1A\nXOM\n",
                       "not_found", kNotFound, "report", kReported},
        TypedBytesCase{"substitute_byte_before_the_symbol", "holdings.txt\n\x1AKO\n", "not_found",
                       kNotFound, "not_found", kNotFound}),
    [](const testing::TestParamInfo<TypedBytesCase>& c) { return c.param.name; });

// Binary garbage, and records of random bytes in a file that ends before its count: every field
// of them is defined, so their whole dialogue is too. On Windows a byte 0x1A in the fifth record
// ends the file, so only four records are read there. garbage.bin's first line holds no number,
// so its table is empty; garbage_records.txt says 40 and holds 36 records of random bytes, so
// four entries stay empty and an empty typed symbol, or input that has ended, finds one of them.
INSTANTIATE_TEST_SUITE_P(Garbage, RunTest,
                         testing::Values(RunCase{"binary_garbage",
                                                 {{"garbage.bin", "h.txt"}},
                                                 "h.txt\nAAA\n",
                                                 "garbage_bin",
                                                 kNotFound},
                                         RunCase{"binary_garbage_typed_symbol",
                                                 {{"garbage.bin", "h.txt"}},
                                                 std::string("h.txt\n\xff\0\x1a\r\n", 11),
                                                 "garbage_bin",
                                                 kNotFound},
                                         RunCase{"garbage_records",
                                                 {{"garbage_records.txt", "h.txt"}},
                                                 "h.txt\n\n",
                                                 "garbage_records",
                                                 kReported},
                                         RunCase{"garbage_records_input_ends",
                                                 {{"garbage_records.txt", "h.txt"}},
                                                 "h.txt\n",
                                                 "garbage_records",
                                                 kReported}));

std::string rightJustified(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A record of a long-text file: its symbol and company name.
struct LongRecord {
  std::string symbol;
  std::string name;
};

// The whole dialogue of a run over `records` that asks for record `wanted`, each holding 3
// shares at 0.1.
std::string longTextDialogue(std::vector<LongRecord> records, std::size_t wanted) {
  const std::string name = records[wanted].name;
  std::sort(records.begin(), records.end(),
            [](const LongRecord& a, const LongRecord& b) { return a.symbol < b.symbol; });
  std::string dialogue = "Enter the filename: \nAvailable stocks: \n\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0 && i % 3 == 0) dialogue += '\n';
    dialogue += records[i].symbol;
    if (records[i].symbol.size() < 5) dialogue.append(5 - records[i].symbol.size(), ' ');
  }
  return dialogue +
         "\n\nEnter the symbol: \n\nCompany Name:                 " + rightJustified(name, 25) +
         "\n"
         "Number of Shares:                                     3\n"
         "Current Price (per share):                         0.10\n"
         "Current Value:                                     0.30\n"
         "\nPress any key to continue . . . \n";
}

// Writes `records` as long.txt in `folder`, each with 3 shares at 0.1.
void writeRecords(const TemporaryFolder& folder, const std::vector<LongRecord>& records) {
  std::ofstream file(std::filesystem::path(folder.path) / "long.txt", std::ios::binary);
  file << records.size() << '\n';
  for (const LongRecord& record : records)
    file << record.symbol << ' ' << record.name << "# 3 0.1\n";
}

// The lengths of a record's symbol and company name.
struct TextLengths {
  std::size_t symbol;
  std::size_t name;
};

void PrintTo(const TextLengths& c, std::ostream* out) { *out << c.symbol << " and " << c.name; }

class TextLengthTest : public testing::TestWithParam<TextLengths> {};

TEST_P(TextLengthTest, ASymbolAndANameOfThisLengthAreReportedWhole) {
  const std::vector<LongRecord> records = {
      {std::string(GetParam().symbol, 'S'), std::string(GetParam().name - 1, 'N') + 'e'}};
  TemporaryFolder folder;
  writeRecords(folder, records);
  const ProgramResult result =
      runInFolder(folder.path, "long.txt\n" + records[0].symbol + "\n", {});
  EXPECT_EQ(result.exitCode, kReported);
  EXPECT_EQ(result.errors, "");
  expectDialogue(result.output, longTextDialogue(records, 0));
}

// A symbol and a name of each length around the sizes the pools and the reader treat specially,
// and a short symbol with a name of 20 MiB, a record line longer than any buffer.
std::vector<TextLengths> textLengths() {
  std::vector<TextLengths> lengths;
  for (const std::size_t length : textLengthsAroundSpecialSizes()) {
    lengths.push_back({length, length});
  }
  lengths.push_back({3, std::size_t{20} << 20});
  return lengths;
}

INSTANTIATE_TEST_SUITE_P(AroundEverySize, TextLengthTest, testing::ValuesIn(textLengths()));

// All the lengths in one file, symbols and names of different lengths side by side, in an
// order the ordering has to change. The listing shows every symbol whole; each record whose
// symbol is below 1 MiB is asked for in turn (typed input is read a byte at a time, so typing the
// longest symbols again would only add time: the test above types each of them).
TEST(TextLengthTest, MixedLengthsInOneFileAreEachReportedWhole) {
  const std::vector<std::size_t> lengths = textLengthsAroundSpecialSizes();
  std::vector<LongRecord> records;
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    const auto first = static_cast<char>('a' - k);
    records.push_back({first + std::string(lengths[k] - 1, 'x'),
                       std::string(lengths[lengths.size() - 1 - k], first)});
  }
  TemporaryFolder folder;
  writeRecords(folder, records);
  for (std::size_t wanted = 0; wanted < records.size(); ++wanted) {
    if (records[wanted].symbol.size() >= std::size_t{1} << 20) continue;
    SCOPED_TRACE("record " + std::to_string(wanted));
    const ProgramResult result =
        runInFolder(folder.path, "long.txt\n" + records[wanted].symbol + "\n", {});
    EXPECT_EQ(result.exitCode, kReported);
    EXPECT_EQ(result.errors, "");
    expectDialogue(result.output, longTextDialogue(records, wanted));
  }
}

TEST(LargeCountTest, AMillionEntriesWithTwoRecordsListBlanksAndFindTheRecords) {
  const ProgramResult result =
      runCase({{"million_count.txt", "million.txt"}}, {}, "million.txt\nZZZ\n", {});
  EXPECT_EQ(result.exitCode, kReported);
  EXPECT_EQ(result.errors, "");

  // The missing entries have empty symbols, so they order first.
  std::string expected = "Enter the filename: \nAvailable stocks: \n\n";
  constexpr int kEntries = 1'000'000;
  for (int i = 0; i < kEntries; ++i) {
    if (i > 0 && i % 3 == 0) expected += '\n';
    expected += i == kEntries - 2 ? "AAA  " : i == kEntries - 1 ? "ZZZ  " : "     ";
  }
  expected +=
      "\n\nEnter the symbol: \n\n"
      "Company Name:                                       Zed\n"
      "Number of Shares:                                     5\n"
      "Current Price (per share):                         2.50\n"
      "Current Value:                                    12.50\n"
      "\nPress any key to continue . . . \n";
  expectDialogue(result.output, expected);
}

// Output to a full disk, here and under Wine: each write fails, and the run goes on through its
// wait to its end, with the status of a run whose output was lost.
TEST(LostOutputTest, AReportToAFullDiskIsNoSuccess) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "this system has no /dev/full, the device that is always full";
  }
  TemporaryFolder folder;
  std::filesystem::copy_file(settings().fixtures / "holdings.txt",
                             std::filesystem::path(folder.path) / "holdings.txt");
  RunOptions options;
  options.environment = {"WINEDEBUG=-all"};
  options.output = OutputTo::fullDevice;
  const ProgramResult result =
      runProgram(programCommand(), folder.path, "holdings.txt\nKO\nx", options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 252);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--program=")) {
      settings().program = std::string(arg.substr(10));
    } else if (arg.starts_with("--runner=")) {
      settings().runner = std::string(arg.substr(9));
    } else if (arg == "--windows") {
      settings().windows = true;
    } else if (arg.starts_with("--fixtures=")) {
      settings().fixtures = std::string(arg.substr(11));
    } else if (arg.starts_with("--stack-kib=")) {
      settings().smallStackKiB = std::stoull(std::string(arg.substr(12)));
    }
  }
  settings().program = std::filesystem::absolute(settings().program).string();
  if (settings().windows) startProgramsWithoutAddressRandomization();
  return RUN_ALL_TESTS();
}
