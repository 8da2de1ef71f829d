#include "holdings/holdings_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "holdings/memory_budget.h"
#include "holdings/record_scan.h"
#include "testing/memory_budget_scope.h"
#include "testing/record_model.h"
#include "testing/temporary_file.h"
#include "testing/texts.h"

namespace {

struct RecordCase {
  std::string line;
  std::string symbol;
  std::string companyName;
  std::int32_t shareCount;
  double sharePrice;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class ScanRecordTest : public testing::TestWithParam<RecordCase> {};

// The fields that the record scanner finds in `line`, given with its line end. The texts are
// views into `padded`.
RecordFields scanned(const std::string& line, std::string& padded) {
  padded = line + '\n';
  RecordFields fields;
  EXPECT_EQ(scanRecord(padded.data(), padded.data() + padded.size(), fields),
            padded.data() + line.size());
  return fields;
}

// The record scanner, and the plain model in testing/ that the reader is held against on many
// more lines, each give the fields the rules say.
TEST_P(ScanRecordTest, SplitsTheLineIntoFields) {
  const RecordCase& c = GetParam();
  std::string padded;
  for (const RecordFields& fields : {scanned(c.line, padded), recordByItsRules(c.line)}) {
    EXPECT_EQ(fields.symbol, c.symbol);
    EXPECT_EQ(fields.companyName, c.companyName);
    EXPECT_EQ(fields.shareCount, c.shareCount);
    EXPECT_EQ(fields.sharePrice, c.sharePrice);
    EXPECT_EQ(std::signbit(fields.sharePrice), std::signbit(c.sharePrice));
  }
}

INSTANTIATE_TEST_SUITE_P(
    CompanyNames, ScanRecordTest,
    testing::Values(
        RecordCase{"ACME Acme Widget Works# 250 12.5", "ACME", "Acme Widget Works", 250, 12.5},
        RecordCase{"ACME Acme Widget Works # 250 12.5", "ACME", "Acme Widget Works ", 250, 12.5},
        RecordCase{"ACME # 250 12.5", "ACME", "", 250, 12.5},
        RecordCase{"AF A#1 Foods# 10 2", "AF", "A#1 Foods", 10, 2.0},
        RecordCase{"AF N#x# 10 2", "AF", "N#x", 10, 2.0},
        RecordCase{"AB# Foods# 10 2", "AB#", "Foods", 10, 2.0},
        RecordCase{"AB# # 10 2", "AB#", "", 10, 2.0},
        RecordCase{" Foods# 10 2", "", "Foods", 10, 2.0},
        RecordCase{"X A  B# 1 2", "X", "A  B", 1, 2.0},
        RecordCase{"X\tY Tab\tName# 1 2", "X\tY", "Tab\tName", 1, 2.0},
        // Only a blank or the line end closes a word: a '#' before a tab does not end the name.
        RecordCase{"X N#\tY# 1 2", "X", "N#\tY", 1, 2.0},
        RecordCase{"\xC3\xA9 Caf\xC3\xA9 \xFF# 1 2", "\xC3\xA9", "Caf\xC3\xA9 \xFF", 1, 2.0},
        RecordCase{std::string("A\0B N\0M# 1 2", 12), std::string("A\0B", 3),
                   std::string("N\0M", 3), 1, 2.0}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, ScanRecordTest,
    testing::Values(
        RecordCase{"X N# 12abc 1", "X", "N", 12, 1.0}, RecordCase{"X N# +7 1", "X", "N", 7, 1.0},
        RecordCase{"X N# -3 1", "X", "N", -3, 1.0}, RecordCase{"X N# abc 1", "X", "N", 0, 1.0},
        RecordCase{"X N# 1 1e2", "X", "N", 1, 100.0}, RecordCase{"X N# 1 -0.5", "X", "N", 1, -0.5},
        RecordCase{"X N# 1 $12.5", "X", "N", 1, 0.0},
        RecordCase{"X N# 1 12.5\tand more", "X", "N", 1, 12.5},
        // White space at the start of a number's word is skipped, as a stream skips it.
        RecordCase{"X N# \t12 \v2.5", "X", "N", 12, 2.5},
        RecordCase{"X N# 1 -1e-400", "X", "N", 1, -0.0},
        RecordCase{"X N# 1 2 and more words", "X", "N", 1, 2.0},
        RecordCase{"X N# 99999999999 2", "X", "N", 2147483647, 2.0},
        RecordCase{"X N# -99999999999 2", "X", "N", -2147483647 - 1, 2.0},
        // An empty word is a word: the price shifts into the share position.
        RecordCase{"X N#  5 7", "X", "N", 0, 5.0}));

INSTANTIATE_TEST_SUITE_P(
    IncompleteLines, ScanRecordTest,
    testing::Values(RecordCase{"", "", "", 0, 0.0}, RecordCase{"ACME", "ACME", "", 0, 0.0},
                    RecordCase{"ACME ", "ACME", "", 0, 0.0},
                    RecordCase{"X Acme Works 5 7", "X", "Acme Works 5 7", 0, 0.0},
                    RecordCase{"X Acme  Works ", "X", "Acme  Works ", 0, 0.0},
                    RecordCase{"X N#", "X", "N", 0, 0.0}, RecordCase{"X N# ", "X", "N", 0, 0.0},
                    RecordCase{"X N# 5", "X", "N", 5, 0.0},
                    RecordCase{"X N# 5 ", "X", "N", 5, 0.0}));

// A file holding `content`, read from its start, closed when the holder goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

FileHolder fileOf(const std::string& content) {
  FileHolder file(openTemporaryFile());
  if (file != nullptr) {
    std::fwrite(content.data(), 1, content.size(), file.get());
    std::rewind(file.get());
  }
  return file;
}

struct CountCase {
  std::string file;
  std::int32_t expected;
};

void PrintTo(const CountCase& c, std::ostream* out) {
  *out << "count line of a file of " << c.file.size() << " bytes giving " << c.expected;
}

class ReadCountLineTest : public testing::TestWithParam<CountCase> {};

TEST_P(ReadCountLineTest, ReadsTheNumberTheFirstLineStartsWith) {
  const FileHolder stream = fileOf(GetParam().file);
  ASSERT_NE(stream, nullptr);
  HoldingsFile file = holdingsFileOn(stream.get());
  EXPECT_EQ(readCountLine(file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CountLines, ReadCountLineTest,
                         testing::Values(CountCase{"3 holdings\nA B# 1 1\n", 3},
                                         CountCase{"   3\n", 3}, CountCase{"three\n3\n", 0},
                                         CountCase{"\n3\n", 0}, CountCase{"", 0}, CountCase{"7", 7},
                                         CountCase{"-5\n", -5},
                                         CountCase{"99999999999\n", 2147483647},
                                         // A byte-order mark is not part of the count line.
                                         CountCase{"\xEF\xBB\xBF"
                                                   "2\nA B# 1 1\n",
                                                   2}));

// Reads a whole holdings file, as the program does (the count line, the table, the records),
// within a memory budget of `memoryBudget`.
struct Loaded {
  bool countLineRead = false;
  TableResult tableResult = TableResult::beyondMemory;
  bool recordsRead = false;
  bool refused = false;  // whether the budget refused memory, which ends loading at once
  HoldingsTable table;
  std::string rest;  // the next line after the records, when the file has one
};

Loaded load(const std::string& content, std::uint64_t memoryBudget = kUnlimitedMemory) {
  Loaded loaded;
  const FileHolder stream = fileOf(content);
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return loaded;
  HoldingsFile file = holdingsFileOn(stream.get());
  {
    const MemoryBudgetScope budget(memoryBudget);
    try {
      const std::int32_t holdingCount = readCountLine(file);
      loaded.countLineRead = file.state != FileState::failed;
      if (!loaded.countLineRead) return loaded;
      loaded.tableResult = createHoldingsTable(holdingCount, loaded.table);
      if (loaded.tableResult != TableResult::created) return loaded;
      HoldingsTable& table = loaded.table;
      readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
                   table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
                   table.namePool);
      loaded.recordsRead = file.state != FileState::failed;
    } catch (const std::bad_alloc&) {
      loaded.refused = true;
      return loaded;
    }
  }
  std::string_view line;
  if (readLine(file, line)) loaded.rest = line;
  return loaded;
}

// Whether the whole file was read: its count line, a table for the count, and its records.
testing::AssertionResult wholeRead(const Loaded& loaded) {
  if (loaded.refused) return testing::AssertionFailure() << "memory was refused";
  if (!loaded.countLineRead) return testing::AssertionFailure() << "the count line failed";
  if (loaded.tableResult != TableResult::created) {
    return testing::AssertionFailure() << "no table was made for the count";
  }
  if (!loaded.recordsRead) return testing::AssertionFailure() << "reading failed";
  return testing::AssertionSuccess();
}

// A file read into the table: what each column holds, and the line after the records.
struct ColumnsCase {
  std::string name;
  std::string content;
  std::vector<std::string_view> symbols;
  std::vector<std::string_view> companyNames;
  std::vector<std::int32_t> shareCounts;
  std::vector<double> sharePrices;
  std::string rest;
};

void PrintTo(const ColumnsCase& c, std::ostream* out) { *out << c.name; }

class ReadColumnsTest : public testing::TestWithParam<ColumnsCase> {};

TEST_P(ReadColumnsTest, FillsEachEntryFromItsRecord) {
  const ColumnsCase& c = GetParam();
  const Loaded loaded = load(c.content);
  ASSERT_TRUE(wholeRead(loaded));
  const HoldingsTable& table = loaded.table;
  EXPECT_EQ(viewsOf(table.symbols), c.symbols);
  EXPECT_EQ(viewsOf(table.companyNames), c.companyNames);
  EXPECT_EQ(table.shareCounts, c.shareCounts);
  EXPECT_EQ(table.sharePrices, c.sharePrices);
  EXPECT_EQ(loaded.rest, c.rest);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadColumnsTest,
                         testing::Values(
                             // One record per entry; the lines after them are left unread.
                             ColumnsCase{
                                 "later_lines_unread",
                                 "2\nBBB Bee Corp# 10 1.5\nAAA Ay Inc# 20 2.5\nCCC Sea# 30 3.5\n",
                                 {"BBB", "AAA"},
                                 {"Bee Corp", "Ay Inc"},
                                 {10, 20},
                                 {1.5, 2.5},
                                 "CCC Sea# 30 3.5"},
                             // Entries beyond the end of the file stay empty.
                             ColumnsCase{"entries_beyond_the_end_stay_empty",
                                         "4\nBBB Bee Corp# 10 1.5\nAAA Ay Inc# 20 2.5",
                                         {"BBB", "AAA", "", ""},
                                         {"Bee Corp", "Ay Inc", "", ""},
                                         {10, 20, 0, 0},
                                         {1.5, 2.5, 0.0, 0.0},
                                         ""}),
                         [](const testing::TestParamInfo<ColumnsCase>& c) { return c.param.name; });

TEST(ReadHoldingsTest, KeepsTextsThatOutliveTheLineTheyCameFrom) {
  // Lines longer than a block, and texts long enough to get blocks of their own.
  const std::string longName(3'000'000, 'n');
  const std::string longSymbol(300'000, 's');
  const Loaded loaded =
      load("3\nA " + longName + "# 1 1\nB Short# 2 2\n" + longSymbol + " Other# 3 3\n");
  ASSERT_TRUE(wholeRead(loaded));
  const HoldingsTable& table = loaded.table;
  EXPECT_EQ(viewOf(table.companyNames[0]), longName);
  EXPECT_EQ(viewOf(table.companyNames[1]), "Short");
  EXPECT_EQ(viewOf(table.companyNames[2]), "Other");
  EXPECT_EQ(viewsOf(table.symbols), (std::vector<std::string_view>{"A", "B", longSymbol}));
}

// A line longer than the buffer makes it grow; its longest text, once it is kOwnBlockTextLength
// bytes or more, keeps the buffer itself instead of a copy, and the lines after it are read from
// a new buffer. On each side of that length, with the name or the symbol the longer, at either
// parity of where the text starts, the texts read as the lines hold them, and a long text is
// held once: the peak stays well under twice the file.
TEST(ReadHoldingsTest, ALongTextKeepsTheBufferItWasReadInto) {
  for (const std::size_t length :
       {kOwnBlockTextLength - 1, kOwnBlockTextLength, std::size_t{3} << 20}) {
    for (const std::string& symbol : {std::string("A"), std::string("AB")}) {
      for (const bool longName : {true, false}) {
        const std::string text(length, longName ? 'n' : 's');
        const std::string line = longName ? symbol + " " + text + "# 7 2.5" : text + " Name# 7 2.5";
        const std::string content = "3\n" + line + "\nB Bee# 2 3\n" + line + "\nAFTER\n";
        const Loaded loaded = load(content);
        ASSERT_TRUE(wholeRead(loaded)) << length;
        const HoldingsTable& table = loaded.table;
        EXPECT_EQ(viewOf(table.symbols[0]), longName ? symbol : text) << length;
        EXPECT_EQ(viewOf(table.companyNames[0]), longName ? text : "Name") << length;
        EXPECT_EQ(table.shareCounts[0], 7);
        EXPECT_EQ(table.sharePrices[0], 2.5);
        EXPECT_EQ(viewOf(table.symbols[1]), "B");
        EXPECT_EQ(viewOf(table.companyNames[1]), "Bee");
        // The same line again, now behind another in a buffer already grown.
        EXPECT_EQ(viewOf(table.symbols[2]), longName ? symbol : text) << length;
        EXPECT_EQ(viewOf(table.companyNames[2]), longName ? text : "Name") << length;
        EXPECT_EQ(loaded.rest, "AFTER");
      }
    }
  }
}

// A line whose texts are each shorter than kOwnBlockTextLength grows the buffer and keeps it;
// a long text later in that buffer, behind another line, is copied.
TEST(ReadHoldingsTest, ALongTextBehindAnotherLineIsCopied) {
  const std::string half(kOwnBlockTextLength - 1, 'h');
  const std::string text(kOwnBlockTextLength + 1, 'n');
  const Loaded loaded =
      load("3\n" + half + " " + half + "# 1 1\nB Bee# 2 3\nC " + text + "# 3 4\nAFTER\n");
  ASSERT_TRUE(wholeRead(loaded));
  EXPECT_EQ(viewOf(loaded.table.symbols[0]), half);
  EXPECT_EQ(viewOf(loaded.table.companyNames[0]), half);
  EXPECT_EQ(viewOf(loaded.table.companyNames[1]), "Bee");
  EXPECT_EQ(viewOf(loaded.table.companyNames[2]), text);
  EXPECT_EQ(loaded.table.sharePrices[2], 4.0);
  EXPECT_EQ(loaded.rest, "AFTER");
}

// Every budget from what reading a long-name file takes down by steps of 4 KiB, and one byte
// short of it: a run is read whole or refused, wherever the refusal falls (the buffer's growth,
// the new buffer after the long line, the pool's list), and a refused one gives all it took back.
TEST(ReadHoldingsTest, ALongRecordRefusedAnywhereGivesBackAllItTook) {
  const std::string content =
      "2\nS " + std::string(kOwnBlockTextLength + 1000, 'n') + "# 1 2\nB Bee# 2 3\n";
  const FileHolder stream = fileOf(content);
  ASSERT_NE(stream, nullptr);
  // Reads the file under the budget in force; whether memory was refused.
  const auto refusedReading = [&] {
    std::rewind(stream.get());
    HoldingsFile file = holdingsFileOn(stream.get());
    HoldingsTable table;
    try {
      if (createHoldingsTable(readCountLine(file), table) != TableResult::created) return true;
      readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
                   table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
                   table.namePool);
      EXPECT_NE(file.state, FileState::failed);
      EXPECT_EQ(viewOf(table.companyNames[1]), "Bee");
      return false;
    } catch (const std::bad_alloc&) {
      return true;
    }
  };
  std::uint64_t peak = 0;
  {
    const MemoryBudgetScope budget(kUnlimitedMemory);
    ASSERT_FALSE(refusedReading());
    peak = memoryPeak();
  }
  std::vector<std::uint64_t> budgets = {peak, peak - 1};
  for (std::uint64_t less = 4096; less < peak; less += 4096) budgets.push_back(peak - less);
  int refused = 0;
  for (const std::uint64_t bytes : budgets) {
    const MemoryBudgetScope budget(bytes);
    const bool wasRefused = refusedReading();
    EXPECT_EQ(wasRefused, bytes < peak) << bytes;
    if (wasRefused) ++refused;
    EXPECT_EQ(memoryLeft(), bytes) << bytes;
  }
  EXPECT_EQ(refused, static_cast<int>(budgets.size()) - 1);
}

// The peak of reading a file of one record whose name, or symbol, is `length` bytes, and the
// file's size. The text must read back as the line holds it.
struct OneRecordRead {
  std::uint64_t peak = 0;
  std::size_t fileSize = 0;
};

OneRecordRead readOneRecord(std::size_t length, bool longName) {
  const std::string text(length, 'x');
  const std::string content =
      "1\n" + (longName ? "S " + text + "# 1 2" : text + " Name# 1 2") + "\n";
  OneRecordRead read{.peak = 0, .fileSize = content.size()};
  HoldingsTable table;
  const FileHolder stream = fileOf(content);
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return read;
  const MemoryBudgetScope budget(kUnlimitedMemory);
  HoldingsFile file = holdingsFileOn(stream.get());
  EXPECT_EQ(createHoldingsTable(readCountLine(file), table), TableResult::created);
  readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
               table.namePool);
  EXPECT_NE(file.state, FileState::failed);
  EXPECT_EQ(viewOf(longName ? table.companyNames[0] : table.symbols[0]), text);
  read.peak = memoryPeak();
  return read;
}

// A text of exactly kOwnBlockTextLength bytes keeps the buffer it was read into, as one a byte
// longer does: a copy of it would take more at the peak than the new buffer the file reads on in.
TEST(ReadHoldingsTest, ATextOfTheOwnBlockLengthIsHeldOnce) {
  for (const bool longName : {true, false}) {
    EXPECT_LE(readOneRecord(kOwnBlockTextLength, longName).peak,
              readOneRecord(kOwnBlockTextLength + 1, longName).peak)
        << longName;
  }
}

TEST(ReadHoldingsTest, ALongTextIsHeldOnce) {
  for (const bool longName : {true, false}) {
    const OneRecordRead read = readOneRecord(8 << 20, longName);
    // The buffer grows by a quarter at a time, and is the text's own block.
    EXPECT_LT(read.peak, read.fileSize + read.fileSize / 3) << longName;
  }
}

TEST(ReadHoldingsTest, LinesThatSpanBlocksAreReadWhole) {
  // Records of every length around the block size put line ends on both sides of each border.
  std::string content = "400\n";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 400; ++i) {
    names.push_back(
        std::string(kHoldingsBlockBytes / 200 + i * 13 % 1000, static_cast<char>('a' + i % 26)));
    const std::string number = std::to_string(i);
    content.append(1, 'S').append(number).append(1, ' ').append(names.back());
    content.append("# ").append(number).append(" 1\n");
  }
  const Loaded loaded = load(content);
  ASSERT_TRUE(wholeRead(loaded));
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(viewOf(loaded.table.companyNames[i]), names[i]) << i;
    ASSERT_EQ(loaded.table.shareCounts[i], static_cast<std::int32_t>(i));
  }
}

// Records are read in batches of 16: counts on both sides of one batch and of two, each with a
// line after the records that must stay unread, and names that repeat within a batch.
TEST(ReadHoldingsTest, CountsAroundABatchReadEveryRecordAndNoMore) {
  for (const std::size_t count : std::vector<std::size_t>{15, 16, 17, 31, 32, 33}) {
    std::string content = std::to_string(count) + "\n";
    for (std::size_t i = 0; i < count; ++i) {
      content += "S" + std::to_string(i) + " Company " + std::to_string(i % 4) + " Inc# " +
                 std::to_string(i) + " 1.5\n";
    }
    content += "AFTER Unread Holdings# 9 9\n";
    const Loaded loaded = load(content);
    ASSERT_TRUE(wholeRead(loaded)) << count;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(viewOf(loaded.table.symbols[i]), "S" + std::to_string(i)) << count;
      ASSERT_EQ(viewOf(loaded.table.companyNames[i]), "Company " + std::to_string(i % 4) + " Inc");
      ASSERT_EQ(loaded.table.shareCounts[i], static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(loaded.rest, "AFTER Unread Holdings# 9 9") << count;
  }
}

TEST(ReadHoldingsTest, ANameMetAgainSharesItsFirstCopy) {
  // Names of 8 to 254 bytes are shared, those longer than a slot holds (24 and more) too; ones of
  // 255 bytes are copied each time.
  const std::vector<std::string> names = {
      "Eight Co",           std::string(23, 'T'), std::string(32, 'W'), std::string(254, 'L'),
      std::string(24, 'F'), std::string(31, 'O'), std::string(255, 'C')};
  const std::size_t sharedNames = 6;
  std::string content = "3500\n";
  for (std::size_t i = 0; i < 3500; ++i) content += "S " + names[i % 7] + "# 1 2\n";
  const Loaded loaded = load(content);
  ASSERT_TRUE(wholeRead(loaded));
  const HoldingsTable& table = loaded.table;
  for (std::size_t i = 0; i < 3500; ++i) {
    ASSERT_EQ(viewOf(table.companyNames[i]), names[i % 7]);
    if (i >= 7) {
      ASSERT_EQ(sameHandle(table.companyNames[i], table.companyNames[i % 7]), i % 7 < sharedNames)
          << i;
    }
  }
}

// Record lines of every shape the reader splits, each read within a file as the plain model of
// the rules reads it alone: fields of many lengths, texts on each side of the size that is kept in
// place (7 bytes), and lines that stand close to the end of what a read gave.
TEST(ReadHoldingsTest, EachRecordReadsAsItsLineAlone) {
  const std::vector<std::string> symbols = {"", "A", "ABCDEFG", "AB#", "\xC3\xA9", "X\tY", "12"};
  const std::vector<std::string> names = {
      "",
      "N",
      "Acme Widget Works",
      "A#1 Foods",
      "N#\tY",
      " ",
      "N#x",
      "#",
      std::string(40, 'n'),
      std::string(70, 'm'),
      "Long Name Of Several Words That Crosses Sixty Four Bytes"};
  const std::vector<std::string> closers = {"#", " #", "", "##"};
  const std::vector<std::string> shares = {"",     "7", "1234567", "12345678",   "-3",
                                           "\t12", "0", "12abc",   "99999999999"};
  const std::vector<std::string> prices = {"",           "237.77",  ".5",     "5.",
                                           "1e2",        "-0.5",    "1.5E-3", "1234567.1234567",
                                           "0.00000001", "12.5\tx", "$1",     "00012.50"};
  const std::vector<std::string> tails = {"", " more words", "\r", " "};
  std::mt19937 random(20261225);
  const auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 6000; ++i) {
    std::string line = pick(symbols) + " " + pick(names) + pick(closers);
    if (random() % 8 != 0) line += " " + pick(shares);
    if (random() % 8 != 0) line += " " + pick(prices);
    line += pick(tails);
    lines.push_back(line);
  }
  // Lines of every length from 2 to 41 bytes, whichever field they end in.
  std::vector<std::size_t> lengths;
  for (std::size_t length = 2; length <= 41; ++length) lengths.push_back(length);
  for (const std::size_t length : lengths) {
    for (const std::string& ending :
         {std::string("# 12 3.5"), std::string("#"), std::string("# 1234567 1234567.1234567")}) {
      const std::string start = "SYM ";
      if (length < start.size() + ending.size()) continue;
      lines.push_back(start + std::string(length - start.size() - ending.size(), 'n') + ending);
    }
    lines.push_back(std::string(length, 'S'));
    lines.push_back("S " + std::string(length - 2, '#'));
  }
  std::string content = std::to_string(lines.size()) + "\n";
  for (const std::string& line : lines) content += line + "\n";
  const Loaded loaded = load(content);
  ASSERT_TRUE(wholeRead(loaded));
  const HoldingsTable& table = loaded.table;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const RecordFields alone = recordByItsRules(lines[i]);
    ASSERT_EQ(viewOf(table.symbols[i]), alone.symbol) << i << ": " << lines[i];
    ASSERT_EQ(viewOf(table.companyNames[i]), alone.companyName) << i << ": " << lines[i];
    ASSERT_EQ(table.shareCounts[i], alone.shareCount) << i << ": " << lines[i];
    ASSERT_EQ(std::bit_cast<std::uint64_t>(table.sharePrices[i]),
              std::bit_cast<std::uint64_t>(alone.sharePrice))
        << i << ": " << lines[i];
  }
}

// Lines that end just before the end of what the first read gave, where the buffer may end:
// nothing may read past a line's end there. The first read fills the block
// from the file's start, so a line's place in the file is its place in the block. The sanitizer
// build sees any read past the block.
TEST(ReadHoldingsTest, LongLinesCloseToTheEndOfARead) {
  for (std::size_t start = kHoldingsBlockBytes - 140; start + 65 < kHoldingsBlockBytes; ++start) {
    const std::size_t longest = kHoldingsBlockBytes - 1 - start;
    for (const std::size_t length : {std::size_t{64}, std::size_t{65}, longest}) {
      std::string content = "3\n";
      // A first record that takes the file up to where the long one starts.
      const std::string head = "A ";
      const std::string tail = "# 1 2.5\n";
      content += head + std::string(start - content.size() - head.size() - tail.size(), 'n') + tail;
      const std::string line = "LONG " + std::string(length - 13, 'x') + "# 7 1.25";
      content += line + "\nZ Last# 3 4.5\n";
      const Loaded loaded = load(content);
      ASSERT_TRUE(wholeRead(loaded));
      ASSERT_EQ(viewOf(loaded.table.companyNames[1]), std::string(length - 13, 'x'))
          << start << " " << length;
      ASSERT_EQ(loaded.table.shareCounts[1], 7);
      ASSERT_EQ(loaded.table.sharePrices[1], 1.25);
      ASSERT_EQ(viewOf(loaded.table.symbols[2]), "Z");
    }
  }
}

// A last record without its line end that ends one byte before the end of the first read, on
// its last byte, or one byte past it: the line end put after it lands in room that the buffer
// keeps after what it read. The sanitizer build sees any write past the buffer.
TEST(ReadHoldingsTest, AnUnendedLastLineAtTheEndOfARead) {
  for (const std::size_t size :
       {kHoldingsBlockBytes - 1, kHoldingsBlockBytes, kHoldingsBlockBytes + 1}) {
    std::string content = "2\nA Ay# 1 2\n";
    const std::string head = "Z ";
    const std::string tail = "# 3 4.5";
    const std::size_t name = size - content.size() - head.size() - tail.size();
    content += head + std::string(name, 'n') + tail;
    ASSERT_EQ(content.size(), size);
    const Loaded loaded = load(content);
    ASSERT_TRUE(wholeRead(loaded)) << size;
    EXPECT_EQ(viewOf(loaded.table.companyNames[1]), std::string(name, 'n')) << size;
    EXPECT_EQ(loaded.table.shareCounts[1], 3) << size;
    EXPECT_EQ(loaded.table.sharePrices[1], 4.5) << size;
  }
}

// A stream on one end of a pair of connected sockets, whose other end writes `bytes` and then
// closes while bytes it was sent are still unread: a read then gives what was written and fails
// with ECONNRESET, as a disk that fails does with EIO. Null when no pair can be made.
struct FailingStream {
  FileHolder stream;
  std::thread writer;
};

FailingStream failingStreamOf(std::string bytes) {
  FailingStream failing;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return failing;
  // Left unread at ends[0], so that closing it resets the connection.
  if (write(ends[1], "x", 1) != 1) return failing;
  failing.stream.reset(fdopen(ends[1], "r"));
  failing.writer = std::thread([end = ends[0], bytes = std::move(bytes)] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t wrote = write(end, bytes.data() + at, bytes.size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    close(end);
  });
  return failing;
}

// 60,000 records are announced; the stream fails after some 10,000 of them, in the middle of a
// line, or right after a line end, where the reader looks ahead for the next record line, or
// right after the count line, or after the last record: then nothing more is asked for.
struct FailingCase {
  std::string name;
  std::size_t records;
  std::size_t cutInto;  // bytes of the next record line given before the failure
  bool fails;
};

void PrintTo(const FailingCase& c, std::ostream* out) { *out << c.name; }

class ReadErrorTest : public testing::TestWithParam<FailingCase> {};

TEST_P(ReadErrorTest, AReadErrorIsNeverTakenForTheEndOfTheFile) {
  const std::string record = "ACME Acme Widget Works# 250 12.5\n";
  std::string bytes = "60000\n";
  for (std::size_t i = 0; i < GetParam().records; ++i) bytes += record;
  bytes += record.substr(0, GetParam().cutInto);
  FailingStream failing = failingStreamOf(std::move(bytes));
  ASSERT_NE(failing.stream, nullptr) << std::strerror(errno);
  HoldingsFile file = holdingsFileOn(failing.stream.get());
  const std::int32_t holdingCount = readCountLine(file);
  ASSERT_EQ(holdingCount, 60000);
  HoldingsTable table;
  ASSERT_EQ(createHoldingsTable(holdingCount, table), TableResult::created);
  readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
               table.shareCounts.data(), table.sharePrices.data(), table.symbolPool,
               table.namePool);
  EXPECT_EQ(file.state == FileState::failed, GetParam().fails);
  // The records before the failure are read.
  EXPECT_EQ(viewOf(table.symbols[0]), GetParam().records > 0 ? "ACME" : "");
  failing.stream.reset();
  failing.writer.join();
}

INSTANTIATE_TEST_SUITE_P(Places, ReadErrorTest,
                         testing::Values(FailingCase{"in_a_line", 9000, 10, true},
                                         FailingCase{"at_a_line_end", 9000, 0, true},
                                         FailingCase{"right_after_the_count_line", 0, 0, true},
                                         FailingCase{"after_the_last_record", 60000, 0, false}),
                         [](const testing::TestParamInfo<FailingCase>& c) { return c.param.name; });

// A folder's descriptor fails the first read, with EISDIR: the count line's failure is a failed
// read, not a file without lines.
TEST(ReadErrorTest, AFailedCountLineIsAFailedRead) {
  const FileHolder folder(std::fopen(HOLDING_VALUE_FIXTURES, "r"));
  ASSERT_NE(folder, nullptr) << std::strerror(errno);
  HoldingsFile file = holdingsFileOn(folder.get());
  EXPECT_EQ(readCountLine(file), 0);
  EXPECT_EQ(file.state, FileState::failed);
}

struct BudgetCase {
  std::string name;
  std::string content;
  std::uint64_t memoryBudget;
  TableResult expected;
  bool refused;  // whether the budget refuses memory for a line or a text
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class LoadBudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(LoadBudgetTest, RefusesWhatDoesNotFitAndLeavesTheTableEmpty) {
  const Loaded loaded = load(GetParam().content, GetParam().memoryBudget);
  EXPECT_EQ(loaded.refused, GetParam().refused);
  if (GetParam().refused) return;
  EXPECT_EQ(loaded.tableResult, GetParam().expected);
  if (GetParam().expected == TableResult::created) {
    EXPECT_TRUE(wholeRead(loaded));
  } else {
    EXPECT_EQ(loaded.table.holdingCount, 0);
    EXPECT_TRUE(loaded.table.symbols.empty());
  }
}

const std::string kTwoRecords = "2\nA Ay# 1 1\nB Bee# 2 2\n";

INSTANTIATE_TEST_SUITE_P(
    Budgets, LoadBudgetTest,
    testing::Values(
        BudgetCase{"fits", kTwoRecords, std::uint64_t{1} << 20, TableResult::created, false},
        BudgetCase{"no_room_for_the_read_buffer", kTwoRecords, 1000, TableResult::created, true},
        BudgetCase{"no_room_for_the_table", "100000\n", std::uint64_t{1} << 20,
                   TableResult::beyondMemory, false},
        BudgetCase{"negative_count", "-1\n", kUnlimitedMemory, TableResult::negativeCount, false},
        BudgetCase{"a_line_longer_than_the_budget", "1\nA " + std::string(4 << 20, 'x') + "# 1 1\n",
                   std::uint64_t{2} << 20, TableResult::created, true},
        BudgetCase{"a_count_line_longer_than_the_budget", std::string(4 << 20, '1'),
                   std::uint64_t{2} << 20, TableResult::created, true},
        BudgetCase{"texts_beyond_the_budget",
                   "2\nA " + std::string(1200 << 10, 'x') + "# 1 1\nB " +
                       std::string(1200 << 10, 'y') + "# 1 1\n",
                   std::uint64_t{2} << 20, TableResult::created, true}),
    [](const testing::TestParamInfo<BudgetCase>& c) { return c.param.name; });

}  // namespace
