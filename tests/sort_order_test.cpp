// sortBySymbol against the literal exchange sort, on random and on structured tables.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "holdings/memory_budget.h"
#include "holdings/symbols.h"
#include "testing/dialogue_model.h"
#include "testing/exchange_sort.h"
#include "testing/memory_budget_scope.h"
#include "testing/texts.h"

namespace {

struct Table {
  TextPool text;
  std::vector<Text> symbols;
  std::vector<Text> companyNames;
  std::vector<std::int32_t> shareCounts;
  std::vector<double> sharePrices;
};

// Entry i carries i in every other array, so any entry moved in one array but not another shows.
void fill(Table& table, const std::vector<std::string_view>& symbols,
          const std::vector<std::string>& names) {
  table.symbols = keepTexts(table.text, symbols);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    table.companyNames.push_back(keepTexts(table.text, {names[i]})[0]);
    table.shareCounts.push_back(static_cast<std::int32_t>(i));
    table.sharePrices.push_back(static_cast<double>(i) * 0.25);
  }
}

// Checks that both sorts leave every entry in the same place in all four arrays.
void expectSameOrder(const std::vector<std::string_view>& symbols, const std::string& context) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < symbols.size(); ++i) names.push_back("name " + std::to_string(i));
  Table table;
  fill(table, symbols, names);
  ASSERT_EQ(firstPlaceUnlikeTheExchangeSort(
                static_cast<std::int32_t>(symbols.size()), table.symbols.data(),
                table.companyNames.data(), table.shareCounts.data(), table.sharePrices.data(),
                std::vector<std::string>(symbols.begin(), symbols.end())),
            -1)
      << context;
}

// Short symbols, prefixes, bytes above 127 and NUL bytes, and long symbols that share their first
// seven or more bytes.
const std::vector<std::string_view>& symbolPool() {
  static const std::vector<std::string_view> pool = {"",
                                                     "A",
                                                     "AB",
                                                     "ABC",
                                                     "B",
                                                     "BA",
                                                     "a",
                                                     "Z",
                                                     "0",
                                                     "\x7F",
                                                     "\x80",
                                                     "\xC3\xA9",
                                                     "\xFF",
                                                     std::string_view("A\0", 2),
                                                     "A ",
                                                     "ZZZZZ",
                                                     "ABCDEFG",
                                                     "ABCDEFGH",
                                                     "ABCDEFGA",
                                                     "ABCDEFGHI",
                                                     "ABCDEFGHIJKLMNOP",
                                                     std::string_view("ABCDEFG\0", 8),
                                                     "ABCDEFG\xFF",
                                                     "ABCDEFGHIJKLMNOQ"};
  return pool;
}

// Random numbers as sizes, which the tables' sizes and places are, on every machine.
class RandomSizes {
 public:
  explicit RandomSizes(std::uint64_t seed) : engine_(seed) {}
  std::size_t operator()() { return static_cast<std::size_t>(engine_()); }

 private:
  std::mt19937_64 engine_;
};

TEST(SortOrderTest, MatchesTheExchangeSortOnRandomTables) {
  RandomSizes random(20261222);
  const std::vector<std::string_view>& pool = symbolPool();
  for (int round = 0; round < 6000; ++round) {
    const std::size_t size = random() % 300;
    // Few distinct symbols make long groups of equal ones; more make many small groups.
    const std::size_t distinct = 1 + random() % (round % 3 == 0 ? 3 : pool.size());
    const std::size_t offset = random() % pool.size();
    std::vector<std::string_view> symbols;
    for (std::size_t i = 0; i < size; ++i) {
      symbols.push_back(pool[(offset + random() % distinct) % pool.size()]);
    }
    expectSameOrder(symbols, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// The columns follow the order with each read asked for 128 places ahead: tables on each side of
// that, and of twice it.
TEST(SortOrderTest, MatchesTheExchangeSortAroundTheGathersReadAhead) {
  RandomSizes random(128);
  const std::vector<std::string_view>& pool = symbolPool();
  for (const std::size_t size : std::vector<std::size_t>{127, 128, 129, 255, 256, 257}) {
    for (const std::size_t distinct : std::vector<std::size_t>{2, pool.size()}) {
      std::vector<std::string_view> symbols;
      for (std::size_t i = 0; i < size; ++i) symbols.push_back(pool[random() % distinct]);
      expectSameOrder(symbols, "size " + std::to_string(size));
    }
  }
}

// Equal symbols more than four blocks of positions apart (2,048) have the smaller symbols between
// them counted through the position counter's tree, not from its bits; symbols of every byte
// value do not pack, so the counter is taken. Groups of two and three, gaps on each side of 2,048.
TEST(SortOrderTest, MatchesTheExchangeSortWithEqualSymbolsFarApart) {
  RandomSizes random(11);
  std::vector<std::string> distinct;
  for (int i = 0; i < 6000; ++i) {
    std::string symbol(7 + random() % 3, '\0');
    for (char& byte : symbol) byte = static_cast<char>(random() % 256);
    distinct.push_back(symbol);
  }
  std::vector<std::string_view> symbols(distinct.begin(), distinct.end());
  const std::string far = "far apart";
  const std::string three = "three far";
  for (const std::size_t at : {std::size_t{0}, std::size_t{2049}, std::size_t{4098}}) {
    symbols[at] = far;
  }
  for (const std::size_t at : {std::size_t{100}, std::size_t{2148}, std::size_t{5999}}) {
    symbols[at] = three;
  }
  expectSameOrder(symbols, "far apart");
}

// The literal exchange sort itself, on fixed rows: where each entry ends up.
TEST(SortOrderTest, TheExchangeSortMovesEntriesAsWorkedOutByHand) {
  const struct {
    std::vector<std::string> symbols;
    std::vector<std::size_t> order;
  } rows[] = {
      {{}, {}},
      {{"A"}, {0}},
      {{"B", "B", "A"}, {2, 1, 0}},
      {{"A", "B", "A"}, {0, 2, 1}},
      {{"\x80", "a", ""}, {2, 1, 0}},
      {{"AB", "A", std::string("A\0", 2)}, {1, 2, 0}},
      {{"C", "A", "C", "B", "C"}, {1, 3, 2, 0, 4}},
  };
  for (const auto& row : rows) EXPECT_EQ(exchangeSortOrder(row.symbols), row.order);
}

// The order an exchange sort leaves, worked out from how it moves equal symbols: in table order,
// each entry joins the back of its own symbol's queue and moves the front of every larger
// symbol's queue to that queue's back; the queues, smallest symbol first, are the order. Linear
// in the table for a few distinct symbols, so it serves where the exchange sort itself is too slow.
std::vector<std::int32_t> queueModelOrder(const std::vector<std::string_view>& symbols) {
  std::map<std::string_view, std::deque<std::int32_t>> queues;
  for (const std::string_view symbol : symbols) queues[symbol];
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    queues[symbols[i]].push_back(static_cast<std::int32_t>(i));
    for (auto larger = queues.upper_bound(symbols[i]); larger != queues.end(); ++larger) {
      std::deque<std::int32_t>& queue = larger->second;
      if (queue.empty()) continue;
      queue.push_back(queue.front());
      queue.pop_front();
    }
  }
  std::vector<std::int32_t> order;
  for (const auto& [symbol, queue] : queues) order.insert(order.end(), queue.begin(), queue.end());
  return order;
}

// Where `symbols` end up, by their table index, after sortBySymbol.
std::vector<std::int32_t> sortedIndices(const std::vector<std::string_view>& symbols) {
  Table table;
  std::vector<std::string> names(symbols.size());
  fill(table, symbols, names);
  sortBySymbol(static_cast<std::int32_t>(symbols.size()), table.symbols.data(),
               table.companyNames.data(), table.shareCounts.data(), table.sharePrices.data());
  return table.shareCounts;
}

TEST(SortOrderTest, TheQueueModelIsTheExchangeSort) {
  RandomSizes random(13);
  const std::vector<std::string_view> few = {"A", "B", "C"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string_view> symbols(random() % 40);
    for (std::string_view& symbol : symbols) symbol = few[random() % few.size()];
    const std::vector<std::size_t> order =
        exchangeSortOrder(std::vector<std::string>(symbols.begin(), symbols.end()));
    ASSERT_EQ(queueModelOrder(symbols), std::vector<std::int32_t>(order.begin(), order.end()))
        << "round " << round;
  }
}

// Past 2^16 entries the counts of smaller symbols that the radix sort leaves in each word reach
// into its low 32 bits, where the arrangement keeps indices: a group that is never rotated
// (everything smaller stands before its first entry) followed by one that is, whose entries have
// more than 2^15 smaller ones before them.
TEST(SortOrderTest, LargeTablesMatchTheQueueModel) {
  std::vector<std::string_view> symbols(40'000, "A");
  for (int i = 0; i < 30'000; ++i) symbols.insert(symbols.end(), {"B", "A"});
  ASSERT_EQ(sortedIndices(symbols), queueModelOrder(symbols));
}

// Symbols of eight bytes are told apart by their keys alone, those of nine or more tie on their
// first eight bytes and are ordered whole: tables of symbols that share their first seven bytes,
// with none longer than eight and then with some of nine and more.
TEST(SortOrderTest, MatchesTheExchangeSortOnEachSideOfTheLengthFromWhichKeysTie) {
  using namespace std::string_view_literals;
  const std::vector<std::string_view> upToEight = {
      "ABCDEFG", "ABCDEFGH", "ABCDEFGA", "ABCDEFG\0"sv, "ABCDEFG\xFF", "ABCDEFF", "ABCDEFGZ"};
  const std::vector<std::string_view> withNine = [&upToEight] {
    std::vector<std::string_view> all = upToEight;
    all.insert(all.end(), {"ABCDEFGHI", "ABCDEFGHA", "ABCDEFGH\0"sv, "ABCDEFGHIJ"});
    return all;
  }();
  RandomSizes random(9);
  for (const auto* pool : {&upToEight, &withNine}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::string_view> symbols;
      for (int i = 0; i < 500; ++i) symbols.push_back((*pool)[random() % pool->size()]);
      expectSameOrder(symbols, std::to_string(pool->size()) + " symbols, round " +
                                   std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SortOrderTest, MatchesTheExchangeSortWhenSymbolsTakeEveryByteValue) {
  // Random bytes at every one of the first eight places are too many values to pack with the
  // entry's index into 64 bits, so these tables are ordered by comparing their symbols.
  RandomSizes random(7);
  for (int round = 0; round < 30; ++round) {
    std::vector<std::string> distinct;
    for (int i = 0; i < 600; ++i) {
      std::string symbol(7 + random() % 3, '\0');
      for (char& byte : symbol) byte = static_cast<char>(random() % 256);
      distinct.push_back(symbol);
    }
    // In every other round one symbol takes about two entries in five, a group large enough to
    // be placed through the search of free slots.
    const bool oneCommon = round % 2 == 1;
    std::vector<std::string_view> symbols;
    for (int i = 0; i < 1000; ++i) {
      symbols.push_back(oneCommon && random() % 5 < 2 ? distinct[0]
                                                      : distinct[random() % distinct.size()]);
    }
    expectSameOrder(symbols, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Symbols of up to seven bytes are ordered in their own column's memory and written back from
// their packed keys: each place of the symbol packs into a field as wide as its values need, here
// from one value (no field) to all 256 (eight bits), with NUL and 0xFF bytes, every length from 0
// to 7, and tables on each side of the size that a part is finished by comparing pairs (64).
TEST(SortOrderTest, ShortSymbolsComeBackWholeFromTheirPackedKeys) {
  RandomSizes random(17);
  for (const std::size_t size :
       {std::size_t{2}, std::size_t{64}, std::size_t{65}, std::size_t{3000}}) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < size; ++i) {
      std::string symbol(random() % 8, '\0');
      for (std::size_t place = 0; place < symbol.size(); ++place) {
        // Place 0 takes every byte value, place 1 two, place 2 one, the others a few.
        const std::size_t values = place == 0 ? 256 : place == 1 ? 2 : place == 2 ? 1 : 5;
        symbol[place] =
            static_cast<char>(values == 256 ? random() % 256 : 0xFF - random() % values);
      }
      texts.push_back(symbol);
    }
    std::vector<std::string_view> symbols(texts.begin(), texts.end());
    expectSameOrder(symbols, std::to_string(size) + " symbols");
    if (HasFatalFailure()) return;
  }
}

// Whether two tables hold the same handles, shares and prices in the same places.
bool sameEntries(const Table& a, const Table& b) {
  for (std::size_t i = 0; i < a.symbols.size(); ++i) {
    if (!sameHandle(a.symbols[i], b.symbols[i]) ||
        !sameHandle(a.companyNames[i], b.companyNames[i]) || a.shareCounts[i] != b.shareCounts[i] ||
        a.sharePrices[i] != b.sharePrices[i]) {
      return false;
    }
  }
  return a.symbols.size() == b.symbols.size();
}

// The arrays of `table`, copied; the texts stay in its pool.
Table arraysOf(const Table& table) {
  Table copy;
  copy.symbols = table.symbols;
  copy.companyNames = table.companyNames;
  copy.shareCounts = table.shareCounts;
  copy.sharePrices = table.sharePrices;
  return copy;
}

// Orders `table` under a budget of `bytes`, started once its arrays are made, so that it counts
// the ordering alone, and sets `peak` to the most the ordering held. Returns whether the ordering
// was refused.
bool refusedOrdering(Table& table, std::uint64_t bytes, std::uint64_t& peak) {
  const MemoryBudgetScope budget(bytes);
  bool refused = false;
  try {
    sortBySymbol(static_cast<std::int32_t>(table.symbols.size()), table.symbols.data(),
                 table.companyNames.data(), table.shareCounts.data(), table.sharePrices.data());
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  peak = memoryPeak();
  return refused;
}

// Each way of ordering takes all its memory before it moves anything, so that a refusal leaves
// the table as it was: short symbols, ordered in their own column; long ones, which tie on their
// first bytes; and symbols too varied to pack. The budget runs from nothing to one byte short of
// what the ordering takes, and then to all of it.
TEST(SortOrderTest, ARefusedOrderingLeavesTheTableAsItWas) {
  RandomSizes random(23);
  std::vector<std::string> shortTexts;
  std::vector<std::string> longTexts;
  std::vector<std::string> variedTexts;
  for (int i = 0; i < 2000; ++i) {
    shortTexts.push_back(std::string(1 + random() % 5, static_cast<char>('A' + random() % 26)));
    longTexts.push_back("LONGSYMBOL" + std::to_string(random() % 300));
    std::string varied(7, '\0');
    for (char& byte : varied) byte = static_cast<char>(random() % 256);
    variedTexts.push_back(varied);
  }
  for (const std::vector<std::string>* texts : {&shortTexts, &longTexts, &variedTexts}) {
    const std::vector<std::string_view> symbols(texts->begin(), texts->end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < symbols.size(); ++i) names.push_back("name " + std::to_string(i));
    Table original;
    fill(original, symbols, names);
    Table sorted = arraysOf(original);
    std::uint64_t needed = 0;
    ASSERT_FALSE(refusedOrdering(sorted, kUnlimitedMemory, needed));
    ASSERT_GT(needed, 0u);
    for (const std::uint64_t bytes :
         {std::uint64_t{0}, needed / 3, needed / 2, needed - 1, needed}) {
      Table table = arraysOf(original);
      std::uint64_t peak = 0;
      const bool refused = refusedOrdering(table, bytes, peak);
      EXPECT_EQ(refused, bytes < needed) << bytes << " of " << needed << " bytes";
      EXPECT_TRUE(sameEntries(table, refused ? original : sorted))
          << bytes << " of " << needed << " bytes, " << (refused ? "refused" : "ordered");
    }
  }
}

TEST(SortOrderTest, MatchesTheExchangeSortOnStructuredTables) {
  const std::vector<std::string_view> ab = {"A", "B"};
  std::vector<std::vector<std::string_view>> tables;
  tables.push_back(std::vector<std::string_view>(257, "SAME"));
  for (const std::size_t run : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
    // Equal symbols separated by runs of smaller ones, and the reverse.
    std::vector<std::string_view> spaced;
    std::vector<std::string_view> reversed;
    for (int group = 0; group < 20; ++group) {
      spaced.push_back("M");
      reversed.push_back("A");
      for (std::size_t i = 0; i < run; ++i) {
        spaced.push_back(i % 2 == 0 ? "A" : "B");
        reversed.push_back("M");
      }
    }
    tables.push_back(spaced);
    tables.push_back(reversed);
  }
  std::vector<std::string_view> descending;
  for (std::string_view s : {"E", "D", "C", "B", "A"}) {
    for (int i = 0; i < 30; ++i) descending.push_back(s);
  }
  tables.push_back(descending);
  std::vector<std::string_view> alternating;
  for (int i = 0; i < 200; ++i) alternating.push_back(ab[static_cast<std::size_t>(i % 2)]);
  tables.push_back(alternating);
  // The last group is never rotated: its arrangement must stay within the table.
  tables.push_back({"A", "B", "B"});
  tables.push_back({"B", "A", "C", "C", "C"});
  for (std::size_t t = 0; t < tables.size(); ++t) {
    expectSameOrder(tables[t], "table " + std::to_string(t));
  }
}

// The one-pass model of where the exchange sort puts the first of each symbol, which the tests
// of large runs are held against, agrees with the literal exchange sort on random tables.
TEST(SortOrderTest, TheFirstOfEachSymbolIsWhereTheModelSays) {
  RandomSizes random(41);
  const std::vector<std::string_view>& pool = symbolPool();
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string_view> symbols;
    const std::size_t distinct = 1 + random() % 6;
    for (std::size_t i = random() % 120; i > 0; --i) symbols.push_back(pool[random() % distinct]);
    const std::vector<std::size_t> order =
        exchangeSortOrder(std::vector<std::string>(symbols.begin(), symbols.end()));
    for (std::size_t d = 0; d < distinct; ++d) {
      std::ptrdiff_t first = -1;
      for (std::size_t i = 0; i < symbols.size() && first < 0; ++i) {
        if (symbols[order[i]] == pool[d]) first = static_cast<std::ptrdiff_t>(order[i]);
      }
      ASSERT_EQ(firstAfterExchangeSort(symbols, pool[d]), first) << "round " << round;
    }
  }
}

// A table of seven-byte symbols whose keys pack into a chosen number of bits: place p of the
// symbol takes values[p] byte values (all of them present), a field of bit_width(values[p] - 1)
// bits, or none for one value. `distinct` symbols are made, and the table draws its entries from
// them, so that equal symbols stand apart in it.
struct WayCase {
  std::string name;
  std::size_t entries;
  std::array<unsigned, 7> values;
  std::size_t distinct;
};

void PrintTo(const WayCase& c, std::ostream* out) { *out << c.name; }

class ChoiceOfWayTest : public testing::TestWithParam<WayCase> {};

TEST_P(ChoiceOfWayTest, MatchesTheExchangeSortOnEachSideOfEachLimit) {
  const WayCase& c = GetParam();
  RandomSizes random(c.entries * 31 + c.distinct);
  std::vector<std::string> distinct;
  for (std::size_t i = 0; i < c.distinct; ++i) {
    std::string symbol(7, '\0');
    for (std::size_t place = 0; place < 7; ++place) {
      // The first symbols take every value of each place in turn; the rest take them at random.
      const std::size_t value = i < c.values[place] ? i : random() % c.values[place];
      symbol[place] = static_cast<char>(0xFF - value);
    }
    distinct.push_back(symbol);
  }
  std::vector<std::string_view> symbols(distinct.begin(), distinct.end());
  while (symbols.size() < c.entries) symbols.push_back(distinct[random() % distinct.size()]);
  // Shuffled, so that table order says nothing of symbol order.
  for (std::size_t i = symbols.size() - 1; i > 0; --i)
    std::swap(symbols[i], symbols[random() % (i + 1)]);
  expectSameOrder(symbols, c.name);
}

// Keys too varied to pack beside the index are ordered by comparing, and there symbols of nine
// bytes or more that share their first eight tie on their keys: the whole symbols tell them apart.
TEST(SortOrderTest, MatchesTheExchangeSortWhereComparedSymbolsTieOnTheirFirstEightBytes) {
  RandomSizes random(97);
  std::vector<std::string> distinct;
  for (std::size_t i = 0; i < 1500; ++i) {
    std::string symbol(8, '\0');
    for (std::size_t place = 0; place < 8; ++place) {
      symbol[place] = static_cast<char>(i < 256 ? i : random() % 256);
    }
    distinct.push_back(symbol);
    distinct.push_back(symbol + "1");
    distinct.push_back(symbol + "22");
  }
  std::vector<std::string_view> symbols;
  for (std::size_t i = 0; i < 5000; ++i) symbols.push_back(distinct[random() % distinct.size()]);
  expectSameOrder(symbols, "tying compared symbols");
}

// The ways of ordering and their limits, each side of each: a part of at most 64 entries whose
// keys differ in at most 25 bits is finished by comparing pairs, at the top (64 entries) and
// below a digit (4,000 entries, about 16 under each value of an 8-bit top digit); the counting
// sort is taken while its top digit of at most 12 bits leaves room for the count (50 key bits
// beside the 13 index bits of 4,097 entries, not 51), its top digit is 8 bits wide up to 46 key
// bits there and wider from 47; when the keys do not pack beside the index (52 bits), the
// symbols are compared.
INSTANTIATE_TEST_SUITE_P(
    Limits, ChoiceOfWayTest,
    testing::Values(
        WayCase{"small_top_part_of_25_bits", 64, {64, 64, 64, 64, 2, 1, 1}, 64},
        WayCase{"small_top_part_of_26_bits", 64, {64, 64, 64, 64, 3, 1, 1}, 64},
        WayCase{"top_part_of_65_at_25_bits", 65, {64, 64, 64, 64, 2, 1, 1}, 65},
        WayCase{"small_parts_of_25_bits_below_a_digit", 4000, {256, 64, 64, 64, 64, 2, 1}, 3000},
        WayCase{"small_parts_of_26_bits_below_a_digit", 4000, {256, 64, 64, 64, 64, 3, 1}, 3000},
        WayCase{"counting_with_an_8_bit_top_digit", 4097, {256, 256, 256, 256, 256, 64, 1}, 3000},
        WayCase{"counting_with_a_9_bit_top_digit", 4097, {256, 256, 256, 256, 256, 128, 1}, 3000},
        WayCase{"counting_with_a_12_bit_top_digit", 4097, {256, 256, 256, 256, 256, 256, 3}, 3000},
        WayCase{"packed_keys_when_the_count_does_not_fit",
                4097,
                {256, 256, 256, 256, 256, 256, 5},
                3000},
        WayCase{"symbols_compared_when_keys_do_not_pack",
                4097,
                {256, 256, 256, 256, 256, 256, 9},
                3000}),
    [](const testing::TestParamInfo<WayCase>& c) { return c.param.name; });

}  // namespace
