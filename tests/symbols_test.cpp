#include "holdings/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "testing/texts.h"

namespace {

// A table whose company names record each entry's place in the file, so that moves can be traced.
struct Table {
  explicit Table(const std::vector<std::string_view>& fileSymbols)
      : symbolTexts(keepTexts(text, fileSymbols)) {
    for (std::size_t i = 0; i < symbolTexts.size(); ++i) {
      const std::string name = "record " + std::to_string(i);
      nameTexts.push_back(keepTexts(text, {name})[0]);
      shareCounts.push_back(static_cast<std::int32_t>(i));
      sharePrices.push_back(static_cast<double>(i) + 0.5);
    }
  }
  std::int32_t count() const { return static_cast<std::int32_t>(symbolTexts.size()); }
  void sort() {
    sortBySymbol(count(), symbolTexts.data(), nameTexts.data(), shareCounts.data(),
                 sharePrices.data());
    symbols = viewsOf(symbolTexts);
    companyNames = viewsOf(nameTexts);
  }
  TextPool text;
  std::vector<Text> symbolTexts;
  std::vector<Text> nameTexts;
  std::vector<std::string_view> symbols;
  std::vector<std::string_view> companyNames;
  std::vector<std::int32_t> shareCounts;
  std::vector<double> sharePrices;
};

// Symbols in file order, and where the ordering puts them: the symbols and, for each place, the
// file place of the entry that ends there.
struct OrderCase {
  std::string name;
  std::vector<std::string_view> fileSymbols;
  std::vector<std::string_view> ordered;
  std::vector<std::int32_t> fromPlaces;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class SortBySymbolTest : public testing::TestWithParam<OrderCase> {};

TEST_P(SortBySymbolTest, PutsTheEntriesInOrderAndMovesEachWhole) {
  Table table(GetParam().fileSymbols);
  table.sort();
  EXPECT_EQ(table.symbols, GetParam().ordered);
  EXPECT_EQ(table.shareCounts, GetParam().fromPlaces);
  for (std::size_t i = 0; i < table.symbols.size(); ++i) {
    const auto from = static_cast<std::size_t>(table.shareCounts[i]);
    EXPECT_EQ(table.companyNames[i], "record " + std::to_string(from));
    EXPECT_EQ(table.sharePrices[i], static_cast<double>(from) + 0.5);
  }
}

const std::string kWithNul("A\0B", 3);

INSTANTIATE_TEST_SUITE_P(
    Tables, SortBySymbolTest,
    testing::Values(
        // Equal symbols end as the exchange sort leaves them: the second B before the first.
        OrderCase{"equal_symbols_in_exchange_order", {"B", "B", "A"}, {"A", "B", "B"}, {2, 1, 0}},
        OrderCase{"bytes_as_unsigned_with_prefixes_first",
                  {"b", "\xC3\xA9", "B", "ABC", "", "AB", "1", "A", "\x7F", "Z", "a", "\x80"},
                  {"", "1", "A", "AB", "ABC", "B", "Z", "a", "b", "\x7F", "\x80", "\xC3\xA9"},
                  {4, 6, 7, 5, 3, 2, 9, 10, 0, 8, 11, 1}},
        // Equal long symbols keep the exchange sort's order too: the later one first here.
        OrderCase{
            "long_symbols_sharing_their_start",
            {"BRK.B.LONGER", "BRK.B.LONG\xFF", "BRK.B.LONG", "BRK.B.Z", "BRK.B.LONGER", "BRK.B."},
            {"BRK.B.", "BRK.B.LONG", "BRK.B.LONGER", "BRK.B.LONGER", "BRK.B.LONG\xFF", "BRK.B.Z"},
            {5, 2, 4, 0, 1, 3}},
        OrderCase{"embedded_nul_bytes",
                  {kWithNul, "A", std::string_view("A\0", 2)},
                  {"A", std::string_view("A\0", 2), kWithNul},
                  {1, 2, 0}},
        OrderCase{"one_entry", {"Z"}, {"Z"}, {0}}, OrderCase{"no_entries", {}, {}, {}}),
    [](const testing::TestParamInfo<OrderCase>& c) { return c.param.name; });

// Fails by crashing: an empty table's arrays are null, and the ordering never touches them.
TEST(SortBySymbolArraysTest, NeverTouchesTheNullArraysOfAnEmptyTable) {
  sortBySymbol(0, nullptr, nullptr, nullptr, nullptr);
}

std::string listing(const std::vector<std::string_view>& symbols) {
  TextPool text;
  const std::vector<Text> texts = keepTexts(text, symbols);
  std::ostringstream output;
  listSymbols(output, static_cast<std::int32_t>(texts.size()), texts.data());
  return output.str();
}

struct RowsCase {
  std::string name;
  std::vector<std::string_view> symbols;
  std::string expected;
};

void PrintTo(const RowsCase& c, std::ostream* out) { *out << c.name; }

class ListSymbolsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(ListSymbolsTest, WritesThreeSymbolsToARowEachPaddedToFive) {
  EXPECT_EQ(listing(GetParam().symbols), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListSymbolsTest,
    testing::Values(RowsCase{"seven_in_rows_of_three_three_and_one",
                             {"A", "BB", "CCC", "DDDD", "EEEEE", "F", "G"},
                             "Available stocks: \n\n"
                             "A    BB   CCC  \n"
                             "DDDD EEEEEF    \n"
                             "G    "},
                    RowsCase{"long_ones_whole_and_empty_ones_as_blanks",
                             {"", "LONGER", "X"},
                             "Available stocks: \n\n"
                             "     LONGERX    "},
                    // A short symbol is written with its padding in one move: NUL and high bytes
                    // within it stay, and from seven bytes on none is padded.
                    RowsCase{"every_byte_value_and_lengths_around_the_padding",
                             {std::string_view("A\0B", 3), "\xFF\xFE", "SEVEN77",
                              std::string_view("\0\0\0\0\0\0\0\0", 8), "", "FOUR",
                              std::string_view("\0", 1), "FIVE5", "SIX666"},
                             std::string("Available stocks: \n\n"
                                         "A\0B  \xFF\xFE   SEVEN77\n"
                                         "\0\0\0\0\0\0\0\0     FOUR \n"
                                         "\0    FIVE5SIX666",
                                         20 + 18 + 19 + 16)},
                    RowsCase{"none_only_the_heading", {}, "Available stocks: \n\n"}),
    [](const testing::TestParamInfo<RowsCase>& c) { return c.param.name; });

// Records what is written, and where in it each flush comes.
class FlushRecorder : public std::streambuf {
 public:
  std::string written;
  std::vector<std::size_t> flushedAt;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) written += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    written.append(text, static_cast<std::size_t>(size));
    return size;
  }
  int sync() override {
    flushedAt.push_back(written.size());
    return 0;
  }
};

// A listing's symbols: how many, and the length of each by its index.
struct ListingCase {
  std::string name;
  int count;
  std::size_t (*lengthOf)(int index);
};

void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

class ListingBytesTest : public testing::TestWithParam<ListingCase> {};

// The listing is each symbol padded to five, three to a row, whatever the batches and however
// long the symbols; every line end is followed by a flush and no flush comes elsewhere.
TEST_P(ListingBytesTest, WritesEverySymbolInItsFieldAndFlushesRightAfterEveryLineEnd) {
  std::vector<std::string> owned;
  std::string expected = "Available stocks: \n\n";
  for (int i = 0; i < GetParam().count; ++i) {
    owned.push_back(std::string(GetParam().lengthOf(i), static_cast<char>('A' + i % 26)));
    if (i > 0 && i % 3 == 0) expected += '\n';
    expected += owned.back();
    if (owned.back().size() < 5) expected.append(5 - owned.back().size(), ' ');
  }
  const std::vector<std::string_view> symbols(owned.begin(), owned.end());
  TextPool pool;
  const std::vector<Text> texts = keepTexts(pool, symbols);
  FlushRecorder recorder;
  std::ostream output(&recorder);
  listSymbols(output, static_cast<std::int32_t>(texts.size()), texts.data());
  ASSERT_TRUE(recorder.written == expected);
  std::vector<std::size_t> lineEnds;
  for (std::size_t i = 0; i < recorder.written.size(); ++i) {
    if (recorder.written[i] == '\n') lineEnds.push_back(i + 1);
  }
  EXPECT_EQ(recorder.flushedAt, lineEnds);
}

// Rows are batched 256 at a time, and a row with a symbol of more than 64 bytes is written on
// its own: lengths on each side of that, in rows on each side of a batch's end, in the first row
// and in the last, and batches full of the longest rows.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ListingBytesTest,
    testing::Values(ListingCase{"short_across_batches", 2000,
                                [](int i) { return static_cast<std::size_t>(1 + i % 7); }},
                    ListingCase{"around_the_longest_batched", 900,
                                [](int i) { return static_cast<std::size_t>(62 + i % 5); }},
                    ListingCase{"long_at_batch_ends", 1600,
                                [](int i) {
                                  const int row = i / 3;
                                  const bool longRow = row % 256 == 255 || row % 256 == 0;
                                  return std::size_t{longRow && i % 3 == 1 ? 1000u : 4u};
                                }},
                    ListingCase{"long_first_and_last", 10,
                                [](int i) { return std::size_t{i == 0 || i == 9 ? 70000u : 3u}; }},
                    ListingCase{"only_long", 7, [](int) { return std::size_t{65}; }},
                    // Whole batches whose every field is as long as a batched one can be: the
                    // batch's room is all taken, each row's line end with it.
                    ListingCase{"full_batches_of_the_longest_batched", 2 * 3 * 256,
                                [](int) { return std::size_t{64}; }}),
    [](const testing::TestParamInfo<ListingCase>& c) { return c.param.name; });

// Takes `room` bytes and `syncs` flushes, then refuses every write or every flush, and counts the
// calls that still come once one has been refused.
class RefusingSink : public std::streambuf {
 public:
  RefusingSink(std::size_t room, std::size_t syncs) : room_(room), syncs_(syncs) {}
  std::string written;
  int callsAfterRefusal = 0;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    if (refused_) ++callsAfterRefusal;
    const auto taken = std::min(static_cast<std::size_t>(size), room_ - written.size());
    written.append(text, taken);
    if (taken < static_cast<std::size_t>(size)) refused_ = true;
    return static_cast<std::streamsize>(taken);
  }
  int sync() override {
    if (refused_) ++callsAfterRefusal;
    if (syncs_ > 0) {
      --syncs_;
      return 0;
    }
    refused_ = true;
    return -1;
  }

 private:
  std::size_t room_;
  std::size_t syncs_;
  bool refused_ = false;
};

struct RefusalCase {
  std::string name;
  std::size_t room;
  std::size_t syncs;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class ListingRefusalTest : public testing::TestWithParam<RefusalCase> {};

// A row that the stream's buffer takes only in part, or a flush that it refuses, in the heading,
// in the first batch of rows or in the second, leaves the stream bad and writes nothing after it.
TEST_P(ListingRefusalTest, ARefusedRowOrFlushLeavesTheStreamBad) {
  std::vector<std::string> owned;
  for (std::size_t i = 0; i < 2000; ++i) owned.push_back(std::string(1 + i % 5, 'A'));
  const std::vector<std::string_view> symbols(owned.begin(), owned.end());
  TextPool pool;
  const std::vector<Text> texts = keepTexts(pool, symbols);
  RefusingSink sink(GetParam().room, GetParam().syncs);
  std::ostream output(&sink);
  listSymbols(output, static_cast<std::int32_t>(texts.size()), texts.data());
  EXPECT_TRUE(output.bad());
  EXPECT_EQ(sink.callsAfterRefusal, 0);
}

// The heading takes 20 bytes and two flushes, each row of 3 symbols 16 bytes and a flush, and a
// batch is 256 rows.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ListingRefusalTest,
    testing::Values(RefusalCase{"write_in_the_heading", 10, SIZE_MAX},
                    RefusalCase{"flush_of_the_heading", SIZE_MAX, 1},
                    RefusalCase{"write_in_the_first_batch", 20 + 16 * 100 + 7, SIZE_MAX},
                    RefusalCase{"flush_in_the_first_batch", SIZE_MAX, 2 + 100},
                    RefusalCase{"write_in_the_second_batch", 20 + 16 * 300 + 3, SIZE_MAX},
                    RefusalCase{"flush_in_the_second_batch", SIZE_MAX, 2 + 300}),
    [](const testing::TestParamInfo<RefusalCase>& c) { return c.param.name; });

struct SearchCase {
  std::string typed;
  std::int32_t expected;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << '"' << c.typed << "\" finds " << c.expected;
}

class FindSymbolTest : public testing::TestWithParam<SearchCase> {};

TEST_P(FindSymbolTest, ReturnsTheFirstEntryEqualToTheTypedLine) {
  TextPool text;
  const std::vector<Text> symbols = keepTexts(text, {"", "ACME", "B", "B", "acme "});
  std::istringstream input(GetParam().typed);
  std::ostringstream output;
  EXPECT_EQ(findSymbol(input, output, static_cast<std::int32_t>(symbols.size()), symbols.data()),
            GetParam().expected);
  EXPECT_EQ(output.str(), "Enter the symbol: ");
}

INSTANTIATE_TEST_SUITE_P(TypedLines, FindSymbolTest,
                         testing::Values(SearchCase{"ACME\n", 1}, SearchCase{"ACME", 1},
                                         SearchCase{"B\n", 2}, SearchCase{"acme\n", -1},
                                         SearchCase{"ACME \n", -1}, SearchCase{" ACME\n", -1},
                                         SearchCase{"acme \n", 4}, SearchCase{"\n", 0},
                                         SearchCase{"", 0}, SearchCase{"ACME\r\n", -1},
                                         SearchCase{"AC\n", -1},
                                         // One byte more than the longest symbol is kept: a line
                                         // that starts with it and is one byte longer is another.
                                         SearchCase{"acme x\n", -1}));

// Symbols alike in their first bytes, or in their length, must still be told apart by all of
// their bytes.
TEST(FindSymbolTest, TellsApartSymbolsThatShareTheirFirstBytesOrLength) {
  const std::string longA = std::string(300, 'L') + "A";
  const std::string longB = std::string(300, 'L') + "B";
  TextPool text;
  const std::vector<Text> symbols =
      keepTexts(text, {"ABCDEFGX", "ABCDEFGH", "ABCDEFG", "ABCDEFGHI", longA, longB, "ABCDEFGH"});
  const std::vector<SearchCase> cases = {
      {"ABCDEFGH", 1},
      {"ABCDEFGX", 0},
      {"ABCDEFG", 2},
      {"ABCDEFGHI", 3},
      {longB, 5},
      {longA, 4},
      {"ABCDEFGY", -1},
      {"ABCDEF", -1},
      {std::string(300, 'L'), -1},
      // One byte longer than the longest symbols, which it starts with.
      {longA + "A", -1},
      {longB + "B", -1}};
  for (const SearchCase& search : cases) {
    std::istringstream input(search.typed + "\n");
    std::ostringstream output;
    EXPECT_EQ(findSymbol(input, output, static_cast<std::int32_t>(symbols.size()), symbols.data()),
              search.expected)
        << search.typed.substr(0, 12);
  }
}

TEST(FindSymbolTest, AnEmptyTableStillPromptsAndReadsALine) {
  std::istringstream input("ACME\nnext\n");
  std::ostringstream output;
  EXPECT_EQ(findSymbol(input, output, 0, nullptr), -1);
  EXPECT_EQ(output.str(), "Enter the symbol: ");
  std::string rest;
  std::getline(input, rest);
  EXPECT_EQ(rest, "next");
}

}  // namespace
