// The preconditions that the code states are checked where assertions are on: each call just
// inside a stated limit runs, and the same call just past it stops the program.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "holdings/rank_select.h"
#include "holdings/recent_texts.h"
#include "holdings/record_scan.h"
#include "holdings/text.h"

namespace {

struct PreconditionCase {
  std::string name;
  std::function<void()> holds;
  std::function<void()> breaks;
};

void PrintTo(const PreconditionCase& c, std::ostream* out) { *out << c.name; }

class PreconditionTest : public testing::TestWithParam<PreconditionCase> {};

TEST_P(PreconditionTest, HoldsJustInsideAndStopsJustPast) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build (NDEBUG)";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GetParam().holds();
  EXPECT_DEATH(GetParam().breaks(), "Assertion");
#endif
}

// A free-slot set of `count` slots, reserved as the callers reserve it.
FreeSlots freeSlotsOf(std::size_t count) {
  FreeSlots slots;
  reserveFreeSlots(slots, count);
  freeAll(slots, count);
  return slots;
}

// Scans `line` as given, which the scanner must find a line end in.
void scan(const std::string& line) {
  RecordFields fields;
  scanRecord(line.data(), line.data() + line.size(), fields);
}

alignas(2) char storage[64];

INSTANTIATE_TEST_SUITE_P(
    Limits, PreconditionTest,
    testing::Values(PreconditionCase{"a_text_held_in_place_of_7_bytes_not_8",
                                     [] { inlineText("SEVEN77"); }, [] { inlineText("EIGHT888"); }},
                    PreconditionCase{"the_last_set_bit_of_a_word_not_one_more",
                                     [] { selectBit(0xF0, 3); }, [] { selectBit(0xF0, 4); }},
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
                                       RecentTexts recent;
                                       static_cast<void>(lookUpText(recent, std::string(52, 'n')));
                                     }}),
    [](const testing::TestParamInfo<PreconditionCase>& c) { return c.param.name; });

}  // namespace
