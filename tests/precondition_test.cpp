// The preconditions that the code states are checked where assertions are on: each call just
// inside a stated limit runs, and the same call just past it stops the program.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sstream>

#include "console/unicode.h"
#include "holdings/group_order.h"
#include "holdings/key_sort.h"
#include "holdings/numbers.h"
#include "holdings/rank_select.h"
#include "holdings/recent_texts.h"
#include "holdings/record_scan.h"
#include "holdings/symbols.h"
#include "holdings/text.h"

namespace {

// Runs pairs of callbacks around one stated limit each: the first must return normally, the second
// must end its process with an assertion message. The helpers build the smallest valid state that
// a call needs, so that only the limit under test is broken, and the table at the end pairs them
// up. The first callback runs in the test's own process, the second in a child process that
// GoogleTest starts for it. Builds without assertions skip every case.
struct PreconditionCase {
  std::string name;
  std::function<void()> holds;
  std::function<void()> breaks;
};

// Prints the name because the two std::function members have no readable form in a failure
// message.
void PrintTo(const PreconditionCase& c, std::ostream* out) { *out << c.name; }

class PreconditionTest : public testing::TestWithParam<PreconditionCase> {};

TEST_P(PreconditionTest, HoldsJustInsideAndStopsJustPast) {
#ifdef NDEBUG
  // With NDEBUG, assert expands to nothing, so the second callback would run on past its limit
  // with nothing to stop it.
  GTEST_SKIP() << "assertions are off in this build (NDEBUG)";
#else
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning, so holds() runs there too before the death check is reached. The callbacks must
  // therefore not depend on state left by an earlier run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This call is unguarded: an assertion that fires here ends the whole test program, not just
  // this case.
  GetParam().holds();
  // The text is searched for in what the child writes to standard error. A crash of another kind,
  // such as a bad memory access, lacks it and fails the test.
  EXPECT_DEATH(GetParam().breaks(), "Assertion");
#endif
}

// A free-slot set of `count` slots, reserved as the callers reserve it.
FreeSlots freeSlotsOf(std::size_t count) {
  FreeSlots slots;
  // The reservation has to come before freeAll and cover its count. With a count of 100, the
  // largest argument that takeFree accepts is then 99.
  reserveFreeSlots(slots, count);
  freeAll(slots, count);
  return slots;
}

// Scans `line` as given, which the scanner must find a line end in.
void scan(const std::string& line) {
  RecordFields fields;
  // The scanner gets the bounds of the text itself, with the end just past the last byte, so a
  // line end must be among the bytes of `line`.
  scanRecord(line.data(), line.data() + line.size(), fields);
}

// The alignment makes storage an even address and storage + 1 an odd one. A plain char array may
// start anywhere, and the stored-form case could then come out either way.
alignas(2) char storage[64];

// Arranges a group of two entries whose words are `first` and `second` (index and count of
// smaller entries before it), `smallerInTable` of the table's entries smaller than them.
void arrangeTwo(std::uint64_t first, std::uint64_t second, std::uint64_t smallerInTable,
                std::size_t size = 2) {
  // Both words are present whatever `size` says, so the case that passes 1 breaks only the rule on
  // the size. The other rules are that indices rise through the group and that no word's count
  // exceeds smallerInTable: with smallerInTable 1, groupWord(1, 1) is accepted and groupWord(1, 2)
  // is not.
  std::uint64_t group[2] = {first, second};
  std::uint64_t circle[2] = {};
  FreeSlots slots;
  reserveFreeSlots(slots, 2);
  arrangeGroup(cellsOf(group), size, smallerInTable, cellsOf(circle), slots);
}

// A word of a group being arranged: `index` below, `smaller` from kGroupCountShift up.
constexpr std::uint64_t groupWord(std::uint64_t index, std::uint64_t smaller) {
  // The shift binds tighter than the |, so only `smaller` is moved up. `index` must stay below
  // 2^kGroupCountShift, or it would run into the count.
  return index | smaller << kGroupCountShift;
}

// Sorts `count` keys of one bit by the counting sort, with `indexBits` bits for their indices.
void sortCounting(std::size_t count, int indexBits) {
  std::uint64_t words[4];
  // The key, i % 2, sits just above the index bits. With indexBits 2 the words are 0, 5, 2 and 7:
  // keys 0, 1, 0, 1 over indices 0 to 3. Four words are filled even for a smaller count, and with
  // fewer index bits those past the count are not well formed.
  for (std::uint64_t i = 0; i < 4; ++i) words[i] = (i % 2) << indexBits | i;
  std::uint64_t buffer[4] = {};
  SortedGroups groups{.indexBits = indexBits, .freeSlots = {}};
  reserveFreeSlots(groups.freeSlots, 4);
  // indexBits must be exactly what the count calls for: four keys take 2, and 3 is refused
  // although the indices would fit.
  sortKeysCountingSmaller(cellsOf(words), cellsOf(buffer), count, indexBits, 1, groups);
}

void placeGroupOf(std::size_t size) {
  // There is room for one entry only, so `size` may be 0 or 1 here and no more.
  std::uint64_t group[1] = {0};
  std::uint64_t spare[1] = {};
  SortedGroups groups{.indexBits = 1, .freeSlots = {}};
  reserveFreeSlots(groups.freeSlots, 1);
  placeSortedGroup(groups, cellsOf(group), size, 0, 1, cellsOf(spare));
}

// Converts `bytes`, which must be UTF-8, as the console's writes do.
void toUtf16(std::string_view bytes) {
  // Eight units are ample for these inputs: the bytes C3 A9 are one character, U+00E9, and take
  // one unit. C3 alone is the first half of a two-byte sequence.
  char16_t units[8];
  std::size_t written = 0;
  static_cast<void>(utf8ToUtf16(bytes, units, 8, written));
}

void appendUtf16(std::string_view bytes) {
  std::u16string text;
  appendUtf8AsUtf16(bytes, text);
}

// A listing of a table of `count` holdings, and a search of it.
void listAndFind(std::int32_t count) {
  std::ostringstream output;
  // The table pointer is null, which a count of 0 allows as there is no holding to read. A
  // negative count must be stopped before the table is touched.
  listSymbols(output, count, nullptr);
}

void find(std::int32_t count) {
  std::istringstream input("A\n");
  std::ostringstream output;
  static_cast<void>(findSymbol(input, output, count, nullptr));
}

// Positions count from 0: 0xF0 has four set bits, so 3 asks for the last of them and 4 for one
// that isn't there. The case names become test names and must stay unique, without spaces or
// punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(
    Limits, PreconditionTest,
    testing::Values(
        PreconditionCase{"a_text_held_in_place_of_7_bytes_not_8", [] { inlineText("SEVEN77"); },
                         [] { inlineText("EIGHT888"); }},
        PreconditionCase{"the_last_set_bit_of_a_word_not_one_more", [] { selectBit(0xF0, 3); },
                         [] { selectBit(0xF0, 4); }},
        PreconditionCase{"the_last_free_slot_not_one_more",
                         [] {
                           FreeSlots slots = freeSlotsOf(100);
                           takeFree(slots, 99);
                         },
                         [] {
                           FreeSlots slots = freeSlotsOf(100);
                           takeFree(slots, 100);
                         }},
        PreconditionCase{"free_slots_within_what_was_reserved",
                         [] {
                           FreeSlots slots;
                           reserveFreeSlots(slots, 600);
                           freeAll(slots, 512);
                         },
                         [] {
                           FreeSlots slots;
                           reserveFreeSlots(slots, 512);
                           // One slot more than was reserved, the smallest excess there is.
                           freeAll(slots, 513);
                         }},
        PreconditionCase{"a_position_set_once_not_twice",
                         [] {
                           PositionSet set = emptyPositionSet(10);
                           insertPosition(set, 3);
                         },
                         [] {
                           PositionSet set = emptyPositionSet(10);
                           insertPosition(set, 3);
                           // The insertion before this one is valid; only the repeat of position 3
                           // may stop the program.
                           insertPosition(set, 3);
                         }},
        PreconditionCase{"a_stored_form_at_an_even_address_not_an_odd_one",
                         [] { storeText(storage, "ABCDEFGH"); },
                         [] { storeText(storage + 1, "ABCDEFGH"); }},
        PreconditionCase{"a_record_line_with_its_line_end_not_without",
                         [] { scan("A Name# 1 2\n"); }, [] { scan("A Name# 1 2"); }},
        PreconditionCase{"a_lookup_among_recent_texts_with_slots_not_without",
                         [] {
                           RecentTexts recent;
                           prepareRecentTexts(recent, 4);
                           static_cast<void>(lookUpText(recent, std::string(52, 'n')));
                         },
                         [] {
                           // Default-constructed and never passed to prepareRecentTexts, so it has
                           // no slots to look in.
                           RecentTexts recent;
                           static_cast<void>(lookUpText(recent, std::string(52, 'n')));
                         }},
        PreconditionCase{"a_group_of_two_entries_not_one",
                         [] { arrangeTwo(groupWord(0, 0), groupWord(1, 0), 0); },
                         [] { arrangeTwo(groupWord(0, 0), groupWord(1, 0), 0, 1); }},
        PreconditionCase{"a_group_in_table_order_not_reversed",
                         [] { arrangeTwo(groupWord(0, 0), groupWord(1, 1), 1); },
                         [] { arrangeTwo(groupWord(1, 0), groupWord(0, 1), 1); }},
        PreconditionCase{"a_groups_counts_within_the_tables_not_past",
                         [] { arrangeTwo(groupWord(0, 0), groupWord(1, 1), 1); },
                         [] { arrangeTwo(groupWord(0, 0), groupWord(1, 2), 1); }},
        PreconditionCase{"a_placed_group_of_one_entry_not_none", [] { placeGroupOf(1); },
                         [] { placeGroupOf(0); }},
        PreconditionCase{"a_counting_sort_of_two_keys_not_one", [] { sortCounting(2, 1); },
                         [] { sortCounting(1, 0); }},
        PreconditionCase{"a_counting_sort_with_the_index_bits_of_its_count",
                         [] { sortCounting(4, 2); }, [] { sortCounting(4, 3); }},
        PreconditionCase{"an_exponent_at_its_limit_not_past",
                         [] {
                           // Both ends of the range are accepted. Breaking them takes two cases,
                           // since the first failed assertion ends the child and a second call
                           // after it would never run.
                           static_cast<void>(shiftedExponent(kExponentLimit, 0));
                           static_cast<void>(shiftedExponent(-kExponentLimit, 0));
                         },
                         [] { static_cast<void>(shiftedExponent(kExponentLimit + 1, 0)); }},
        PreconditionCase{"an_exponent_at_its_negative_limit_not_past",
                         [] { static_cast<void>(shiftedExponent(-kExponentLimit, 0)); },
                         [] { static_cast<void>(shiftedExponent(-kExponentLimit - 1, 0)); }},
        PreconditionCase{"utf8_whole_not_cut_for_utf16_units", [] { toUtf16("\xC3\xA9"); },
                         [] { toUtf16("\xC3"); }},
        PreconditionCase{"utf8_whole_not_cut_for_a_utf16_text", [] { appendUtf16("\xC3\xA9"); },
                         [] { appendUtf16("\xC3"); }},
        PreconditionCase{"a_listing_of_no_holdings_not_fewer", [] { listAndFind(0); },
                         [] { listAndFind(-1); }},
        PreconditionCase{"a_search_of_no_holdings_not_fewer", [] { find(0); }, [] { find(-1); }},
        PreconditionCase{"an_ordering_of_no_holdings_not_fewer",
                         [] { sortBySymbol(0, nullptr, nullptr, nullptr, nullptr); },
                         [] { sortBySymbol(-1, nullptr, nullptr, nullptr, nullptr); }}),
    [](const testing::TestParamInfo<PreconditionCase>& c) { return c.param.name; });

}  // namespace
