#include "console/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "holdings/memory_budget.h"
#include "testing/memory_budget_scope.h"

namespace {

// One file name as raw bytes, with the form it must be given. The expected UTF-16 is empty for
// every form but NameForm::utf16, so a rejected name must leave no partial text behind.
struct NameCase {
  std::string name;
  std::string bytes;
  NameForm form;
  std::u16string utf16;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of a dump of the struct. It therefore has to stay in the namespace of its
// struct.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class FileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, IsReadAsUtf8OrLeftToTheAnsiCodePage) {
  // Starts non-empty so that a call which appends to the output, or leaves it untouched on a
  // rejected name, fails the comparison below.
  std::u16string name = u"left over";
  EXPECT_EQ(fileNameToUtf16(GetParam().bytes, name), GetParam().form);
  EXPECT_TRUE(name == GetParam().utf16);
}

// A hex escape takes as many hex digits as follow it, so literals are split where the next letter
// is one: "\x9C" directly before "bersicht" would swallow the b and the e. Names holding a NUL are
// built with an explicit length, as the text would otherwise end at the NUL. A NUL outranks bad
// UTF-8: "\xE9\0b" gives NameForm::none, not notUtf8. The last argument makes each case's name
// part of the test's name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    testing::Values(
        NameCase{"ascii", "holdings.txt", NameForm::utf16, u"holdings.txt"},
        NameCase{"accents",
                 "caf\xC3\xA9 \xC3\x9C"
                 "bersicht.txt",
                 NameForm::utf16, u"caf\u00E9 \u00DCbersicht.txt"},
        NameCase{"cjk", "\xE6\xA0\xAA\xE5\xBC\x8F.txt", NameForm::utf16, u"\u682A\u5F0F.txt"},
        NameCase{"emoji", "\xF0\x9F\x93\x88.txt", NameForm::utf16, u"\U0001F4C8.txt"},
        NameCase{"windows_1252", "caf\xE9.txt", NameForm::notUtf8, u""},
        NameCase{"overlong_slash",
                 "a\xC0\xAF"
                 "b",
                 NameForm::notUtf8, u""},
        NameCase{"truncated_sequence", "caf\xC3", NameForm::notUtf8, u""},
        NameCase{"encoded_surrogate", "\xED\xA0\x80", NameForm::notUtf8, u""},
        NameCase{"beyond_u10ffff", "\xF4\x90\x80\x80", NameForm::notUtf8, u""},
        NameCase{"stray_continuation", "\x81x", NameForm::notUtf8, u""},
        NameCase{"nul", std::string("a\0b", 3), NameForm::none, u""},
        NameCase{"nul_after_bytes_that_are_not_utf8", std::string("\xE9\0b", 3), NameForm::none,
                 u""},
        NameCase{"empty", "", NameForm::utf16, u""},
        // A name at each end of a length is read as its character, not byte by byte.
        NameCase{"two_byte_characters", "\xC2\xA3\xC2\xA9\xC2\xB0", NameForm::utf16,
                 u"\u00A3\u00A9\u00B0"},
        NameCase{"last_code_point", "\xF4\x8F\xBF\xBF", NameForm::utf16, u"\U0010FFFF"}),
    [](const testing::TestParamInfo<NameCase>& c) { return c.param.name; });

// The first and last code point of each UTF-8 length and of each UTF-16 form, and those on each
// side of the surrogates, which have no UTF-8 form: every conversion gives each the other's form.
struct CodePointCase {
  std::string name;
  std::string utf8;
  std::u16string utf16;
};

void PrintTo(const CodePointCase& c, std::ostream* out) { *out << c.name; }

class CodePointEdgeTest : public testing::TestWithParam<CodePointCase> {};

TEST_P(CodePointEdgeTest, ConvertsToTheOtherFormBothWays) {
  const CodePointCase& c = GetParam();
  EXPECT_EQ(utf8SequenceLength(c.utf8), c.utf8.size());
  std::u16string name;
  EXPECT_EQ(fileNameToUtf16(c.utf8 + ".txt", name), NameForm::utf16);
  EXPECT_TRUE(name == c.utf16 + u".txt");
  std::u16string appended = u"x";
  appendUtf8AsUtf16(c.utf8, appended);
  EXPECT_TRUE(appended == u"x" + c.utf16);
  char16_t units[4] = {};
  std::size_t written = 0;
  EXPECT_EQ(utf8ToUtf16(c.utf8, units, 4, written), c.utf8.size());
  EXPECT_TRUE(std::u16string(units, written) == c.utf16);
  EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, CodePointEdgeTest,
    testing::Values(CodePointCase{"u0001_first_of_one_byte", "\x01", u"\u0001"},
                    CodePointCase{"u007f_last_of_one_byte", "\x7F", u"\u007F"},
                    CodePointCase{"u0080_first_of_two_bytes", "\xC2\x80", u"\u0080"},
                    CodePointCase{"u07ff_last_of_two_bytes", "\xDF\xBF", u"\u07FF"},
                    CodePointCase{"u0800_first_of_three_bytes", "\xE0\xA0\x80", u"\u0800"},
                    CodePointCase{"ud7ff_before_the_surrogates", "\xED\x9F\xBF", u"\uD7FF"},
                    CodePointCase{"ue000_after_the_surrogates", "\xEE\x80\x80", u"\uE000"},
                    CodePointCase{"uffff_last_of_three_bytes_and_of_one_unit", "\xEF\xBF\xBF",
                                  std::u16string(1, char16_t{0xFFFF})},
                    CodePointCase{"u10000_first_of_four_bytes_and_of_a_pair", "\xF0\x90\x80\x80",
                                  u"\U00010000"},
                    CodePointCase{"u10ffff_last_of_four_bytes_and_of_a_pair", "\xF4\x8F\xBF\xBF",
                                  u"\U0010FFFF"}),
    [](const testing::TestParamInfo<CodePointCase>& c) { return c.param.name; });

// UTF-16 text and the exact UTF-8 bytes it must become. The text may be ill-formed, with a
// surrogate that has no partner.
struct Utf16Case {
  std::string name;
  std::u16string text;
  std::string utf8;
};

void PrintTo(const Utf16Case& c, std::ostream* out) { *out << c.name; }

class Utf16ToUtf8Test : public testing::TestWithParam<Utf16Case> {};

// A surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and its neighbours are kept:
// D800 followed by x gives EF BF BD 78.
TEST_P(Utf16ToUtf8Test, WritesEveryCharacterAndReplacesLoneSurrogates) {
  EXPECT_EQ(utf16ToUtf8(GetParam().text), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8Test,
    testing::Values(
        Utf16Case{"two_bytes", u"caf\u00E9", "caf\xC3\xA9"},
        Utf16Case{"three_bytes", u"\u682A\u5F0F", "\xE6\xA0\xAA\xE5\xBC\x8F"},
        Utf16Case{"a_pair", u"\U0001F4C8", "\xF0\x9F\x93\x88"},
        Utf16Case{"lone_high_first", std::u16string(1, char16_t{0xD800}) + u"x", "\xEF\xBF\xBDx"},
        Utf16Case{"lone_low_last", u"x" + std::u16string(1, char16_t{0xDC00}), "x\xEF\xBF\xBD"},
        // A high surrogate before a unit past the low ones is alone; a pair before one is whole.
        Utf16Case{"high_before_a_private_use_unit", std::u16string({char16_t{0xD800}, u'\uE000'}),
                  "\xEF\xBF\xBD\xEE\x80\x80"},
        Utf16Case{"a_pair_before_a_private_use_unit", u"\U0001F4C8\uE000",
                  "\xF0\x9F\x93\x88\xEE\x80\x80"},
        Utf16Case{"nul", std::u16string(1, u'\0'), std::string(1, '\0')},
        // Each length of UTF-8 at its ends.
        Utf16Case{"last_of_one", u"\u007F", "\x7F"},
        Utf16Case{"first_of_two", u"\u0080", "\xC2\x80"},
        Utf16Case{"last_of_two", u"\u07FF", "\xDF\xBF"},
        Utf16Case{"first_of_three", u"\u0800", "\xE0\xA0\x80"},
        Utf16Case{"before_surrogates", u"\uD7FF", "\xED\x9F\xBF"},
        Utf16Case{"after_surrogates", u"\uE000", "\xEE\x80\x80"},
        Utf16Case{"last_of_three", u"\uFFFF", "\xEF\xBF\xBF"},
        Utf16Case{"first_of_four", u"\U00010000", "\xF0\x90\x80\x80"},
        Utf16Case{"last_of_four", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        // The last high and the first low surrogate pair up; a lone one at either end is replaced.
        Utf16Case{"last_high_first_low", std::u16string{char16_t{0xDBFF}, char16_t{0xDC00}},
                  "\xF4\x8F\xB0\x80"},
        Utf16Case{"lone_last_high", std::u16string{char16_t{0xDBFF}}, "\xEF\xBF\xBD"},
        Utf16Case{"lone_last_low", std::u16string{char16_t{0xDFFF}}, "\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<Utf16Case>& c) { return c.param.name; });

struct RunCase {
  std::string name;
  std::string bytes;
  // Counted in bytes, not characters: "Nestl\xC3\xA9 " is seven characters but eight bytes.
  std::size_t size;
  // True for a run of whole UTF-8 sequences, ASCII included; false for bytes that start none, and
  // also for empty input, whose run has size 0.
  bool utf8;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class FirstRunTest : public testing::TestWithParam<RunCase> {};

// The run begins at the first byte and stops where the kind changes, so a caller can convert it in
// one way and go on with the rest.
TEST_P(FirstRunTest, TakesTheLongestRunOfOneKind) {
  const ByteRun run = firstRun(GetParam().bytes);
  EXPECT_EQ(run.size, GetParam().size);
  EXPECT_EQ(run.utf8, GetParam().utf8);
}

// ASCII counts as UTF-8, so it ends a run of code page bytes: in "\xE9\xE9 \xC3\xA9" the run is
// the two E9 bytes and stops at the blank. A sequence that fails gives up its lead byte alone, and
// the next byte is tried afresh: C3 C3 A9 has a run of one, since the second C3 starts a valid
// character. In E0 80 80 x the two continuation bytes start nothing either, so the run is three.
INSTANTIATE_TEST_SUITE_P(
    Runs, FirstRunTest,
    testing::Values(RunCase{"empty", "", 0, false}, RunCase{"ascii", "Nestle S.A.", 11, true},
                    RunCase{"utf8_then_a_byte_of_the_code_page", "Nestl\xC3\xA9 \xE9", 8, true},
                    RunCase{"code_page_bytes_then_utf8", "\xE9\xE9 \xC3\xA9", 2, false},
                    // A lead byte cut short, or followed by another lead byte, starts no sequence.
                    RunCase{"lead_then_lead", "\xC3\xC3\xA9", 1, false},
                    RunCase{"cut_at_the_end", "ab\xE0\xA4", 2, true},
                    RunCase{"only_a_cut_sequence", "\xE0\xA4", 2, false},
                    RunCase{"stray_continuations", "\x81\x82z", 2, false},
                    RunCase{"lead_byte_e0", "\xE0\xA4\xB9\xE0\xA4\xBF", 6, true},
                    RunCase{"overlong_e0", "\xE0\x80\x80x", 3, false}),
    [](const testing::TestParamInfo<RunCase>& c) { return c.param.name; });

// A high surrogate that ends the text is alone, whatever the units after the text's end.
TEST(Utf16ToUtf8Test, AHighSurrogateAtTheEndIsAloneWhateverFollowsIt) {
  const std::u16string units = {u'x', char16_t{0xD800}, char16_t{0xDC00}};
  EXPECT_EQ(utf16ToUtf8(std::u16string_view(units.data(), 2)), "x\xEF\xBF\xBD");
}

// Every kind of character in a row, converted through a room of each size from one unit to more
// than all of them need: whole characters only, never half a pair, and the same units in all.
TEST(Utf8ToUtf16Test, ConvertsWholeCharactersIntoTheRoomGiven) {
  const std::string bytes = "a\xC3\xA9\xE0\xA4\xB9\xF0\x9F\x93\x88\xE6\xA0\xAA\xF0\x9F\x93\x88z";
  const std::u16string whole = u"a\u00E9\u0939\U0001F4C8\u682A\U0001F4C8z";
  for (std::size_t room = 1; room <= whole.size() + 1; ++room) {
    std::u16string converted;
    std::string_view left = bytes;
    char16_t units[16];
    while (!left.empty()) {
      // Set, not added to: what the count held before is left out.
      std::size_t written = room + 100;
      const std::size_t taken = utf8ToUtf16(left, units, room, written);
      if (taken == 0) break;
      ASSERT_LE(written, room);
      // A piece never ends with a high surrogate, nor starts with a low one.
      ASSERT_FALSE(units[written - 1] >= 0xD800 && units[written - 1] <= 0xDBFF) << room;
      ASSERT_FALSE(units[0] >= 0xDC00 && units[0] <= 0xDFFF) << room;
      converted.append(units, written);
      left.remove_prefix(taken);
    }
    if (room == 1) {
      // One unit holds no character of four bytes.
      EXPECT_TRUE(converted == u"a\u00E9\u0939") << room;
    } else {
      EXPECT_TRUE(converted == whole) << room;
    }
  }
}

// The console's output converts through a buffer of its own: with no memory left at all, the
// conversion still takes every character.
TEST(Utf8ToUtf16Test, TakesNoMemory) {
  const std::string bytes(10000, 'x');
  // Both strings are allocated before the budget of zero begins, so only the conversion itself
  // runs under it. ASCII needs one unit a byte, which makes this size exactly enough.
  std::u16string units(bytes.size(), u'\0');
  std::size_t written = 0;
  std::size_t taken = 0;
  {
    MemoryBudgetScope budget(0);
    taken = utf8ToUtf16(bytes, units.data(), units.size(), written);
    EXPECT_EQ(memoryPeak(), 0u);
  }
  EXPECT_EQ(taken, bytes.size());
  EXPECT_EQ(written, bytes.size());
}

struct TailCase {
  std::string name;
  std::string bytes;
  std::size_t unfinished;
  std::size_t from = 0;  // where the view of `bytes` starts
};

void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }

class UnfinishedUtf8TailTest : public testing::TestWithParam<TailCase> {};

TEST_P(UnfinishedUtf8TailTest, CountsTheStartOfASequenceCutAtTheEnd) {
  EXPECT_EQ(unfinishedUtf8Tail(std::string_view(GetParam().bytes).substr(GetParam().from)),
            GetParam().unfinished);
}

INSTANTIATE_TEST_SUITE_P(Tails, UnfinishedUtf8TailTest,
                         testing::Values(TailCase{"ascii", "abc", 0},
                                         TailCase{"a_lead", "caf\xC3", 1},
                                         TailCase{"a_whole_character", "caf\xC3\xA9", 0},
                                         TailCase{"two_of_three", "\xE6\xA0", 2},
                                         TailCase{"three_of_four", "\xF0\x9F\x93", 3},
                                         TailCase{"four_of_four", "\xF0\x9F\x93\x88", 0},
                                         TailCase{"empty", "", 0},
                                         // Each length's leads at their ends.
                                         TailCase{"first_lead_of_two", "\xC2", 1},
                                         TailCase{"last_lead_of_two", "\xDF", 1},
                                         TailCase{"first_lead_of_three", "\xE0", 1},
                                         // U+0800 to U+0FFF: a lead byte of 0xE0 starts three.
                                         TailCase{"two_of_three_after_e0", "\xE0\xA4", 2},
                                         TailCase{"last_of_three_cut", "\xEF\xBF", 2},
                                         TailCase{"last_of_four_cut", "\xF4\x8F\xBF", 3},
                                         TailCase{"a_stray_continuation", "a\x80", 0},
                                         // Nothing before the view's start is looked at, though
                                         // a lead byte stands there.
                                         TailCase{"continuations_after_the_view_starts",
                                                  "\xF0\x80\x80", 0, 1}),
                         [](const testing::TestParamInfo<TailCase>& c) { return c.param.name; });

// The first and last code point of each length of UTF-8, the overlong forms just below each, the
// surrogates' ends and the neighbours beside them, and the end of Unicode: a valid sequence is
// read as UTF-8, anything else falls to the ANSI code page.
struct SequenceCase {
  std::string name;
  std::string bytes;
  // The length of the sequence at the start of bytes, or 0 if no valid one starts there.
  std::size_t length;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class Utf8SequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8SequenceTest, HasTheLengthOfAValidSequenceOrNone) {
  EXPECT_EQ(utf8SequenceLength(GetParam().bytes), GetParam().length);
  // Holds because the bytes of each case are either exactly one valid sequence or start with none.
  // A case with further bytes after a valid sequence would need an expectation of its own.
  EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().length == GetParam().bytes.size());
}

// Overlong forms are refused although their bits decode: E0 9F BF would be U+07FF, which two bytes
// can hold, and F0 8F BF BF would be U+FFFF, which three can. ED A0 80 would be the surrogate
// D800, and F4 90 80 80 would be 0x110000, one past the end of Unicode.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Utf8SequenceTest,
    testing::Values(
        SequenceCase{"last_ascii", "\x7F", 1}, SequenceCase{"first_of_two", "\xC2\x80", 2},
        SequenceCase{"u00bf", "\xC2\xBF", 2}, SequenceCase{"overlong_two_c0", "\xC0\x80", 0},
        SequenceCase{"overlong_two_c1", "\xC1\xBF", 0}, SequenceCase{"last_of_two", "\xDF\xBF", 2},
        SequenceCase{"first_of_three", "\xE0\xA0\x80", 3},
        SequenceCase{"overlong_three", "\xE0\x9F\xBF", 0},
        SequenceCase{"before_surrogates", "\xED\x9F\xBF", 3},
        SequenceCase{"first_surrogate", "\xED\xA0\x80", 0},
        SequenceCase{"last_surrogate", "\xED\xBF\xBF", 0},
        SequenceCase{"after_surrogates", "\xEE\x80\x80", 3},
        SequenceCase{"last_of_three", "\xEF\xBF\xBF", 3},
        SequenceCase{"first_of_four", "\xF0\x90\x80\x80", 4},
        SequenceCase{"overlong_four", "\xF0\x8F\xBF\xBF", 0},
        SequenceCase{"last_code_point", "\xF4\x8F\xBF\xBF", 4},
        SequenceCase{"past_the_last_code_point", "\xF4\x90\x80\x80", 0},
        SequenceCase{"lead_f5", "\xF5\x80\x80\x80", 0},
        SequenceCase{"stray_continuation", "\x80", 0},
        SequenceCase{"continuation_above_bf", "\xC2\xC0", 0},
        // The last continuation byte of a longer sequence is checked too.
        SequenceCase{"three_with_a_bad_last_byte", "\xE2\x82\x41", 0},
        SequenceCase{"four_with_a_bad_last_byte", "\xF0\x9F\x98\x41", 0},
        SequenceCase{"cut_short", "\xE0\xA0", 0}),
    [](const testing::TestParamInfo<SequenceCase>& c) { return c.param.name; });

// What the console gives, read by read, and the typed input the program sees from it.
struct TypingCase {
  std::string name;
  std::vector<std::u16string> reads;
  std::string typed;  // all the bytes taken, read after read
  bool ended;         // whether the typing itself ended the input (Ctrl-Z)
};

void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.name; }

class ConsoleTypingTest : public testing::TestWithParam<TypingCase> {};

TEST_P(ConsoleTypingTest, GivesTheTypedCharactersAsUtf8Lines) {
  ConsoleTyping typing;
  std::string typed;
  for (const std::u16string& read : GetParam().reads) {
    if (typing.ended) break;
    std::string bytes = "left over";
    takeConsoleUnits(typing, read, bytes);
    typed += bytes;
  }
  // Whether the typing itself ended the input (Ctrl-Z), before the console gives no more.
  EXPECT_EQ(typing.ended, GetParam().ended);
  std::string last = "left over";
  endConsoleTyping(typing, last);
  EXPECT_TRUE(typing.ended);
  typed += last;
  EXPECT_EQ(typed, GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ConsoleTypingTest,
    testing::Values(
        TypingCase{"a_line", {u"caf\u00E9.txt\r\n"}, "caf\xC3\xA9.txt\n", false},
        TypingCase{"two_lines_in_one_read", {u"a\r\nb\r\n"}, "a\nb\n", false},
        TypingCase{"a_pair_cut_between_reads",
                   {u"x" + std::u16string(1, char16_t{0xD83D}),
                    std::u16string(1, char16_t{0xDCC8}) + u"\r\n"},
                   "x\xF0\x9F\x93\x88\n",
                   false},
        TypingCase{"a_pair_alone_in_its_reads",
                   {std::u16string(1, char16_t{0xD83D}), std::u16string(1, char16_t{0xDCC8})},
                   "\xF0\x9F\x93\x88",
                   false},
        TypingCase{"a_lone_low_surrogate",
                   {std::u16string(1, char16_t{0xDC00}) + u"\r\n"},
                   "\xEF\xBF\xBD\n",
                   false},
        TypingCase{"ctrl_z_at_the_start", {u"\u001A\r\n", u"more\r\n"}, "", true},
        TypingCase{"ctrl_z_at_a_line_start", {u"a.txt\r\n", u"\u001A\r\n"}, "a.txt\n", true},
        TypingCase{"ctrl_z_inside_a_line",
                   {u"a\u001Ab\r\n"},
                   "a\x1A"
                   "b\n",
                   false},
        TypingCase{"ctrl_z_after_a_cut_line", {u"ab", u"\u001A\r\n"}, "ab\x1A\n", false},
        TypingCase{"a_cr_alone", {u"a\rb\r\n"}, "a\rb\n", false},
        // A read that stops between a line's CR and its LF.
        TypingCase{"a_line_end_cut_between_reads", {u"KO\r", u"\n"}, "KO\n", false},
        TypingCase{"a_cr_alone_at_the_end_of_a_read", {u"a\r", u"b\r\n"}, "a\rb\n", false},
        // The first high surrogate and the last, each held for the next read.
        TypingCase{"the_first_pair_cut_between_reads",
                   {u"x" + std::u16string(1, char16_t{0xD800}),
                    std::u16string(1, char16_t{0xDC00}) + u"\r\n"},
                   "x\xF0\x90\x80\x80\n",
                   false},
        TypingCase{"the_last_pair_cut_between_reads",
                   {u"x" + std::u16string(1, char16_t{0xDBFF}),
                    std::u16string(1, char16_t{0xDFFF}) + u"\r\n"},
                   "x\xF4\x8F\xBF\xBF\n",
                   false},
        // What still waits when the console gives no more is given, not dropped.
        TypingCase{"a_cr_when_the_input_ends", {u"ab\r"}, "ab\r", false},
        TypingCase{"a_high_surrogate_when_the_input_ends",
                   {u"ab" + std::u16string(1, char16_t{0xD800})},
                   "ab\xEF\xBF\xBD",
                   false}),
    [](const testing::TestParamInfo<TypingCase>& c) { return c.param.name; });

// Typed lines read a given number of units at a time, as the console cuts them at the size of the
// read's room: at every size from one unit on, each line end is one, and each character whole.
TEST(ConsoleReadSizeTest, EverySizeGivesTheSameLines) {
  const std::u16string typed = u"caf\u00E9 \U0001F4C8.txt\r\nKO\r\n\r\nx\U0010FFFF\r\n";
  const std::string expected = "caf\xC3\xA9 \xF0\x9F\x93\x88.txt\nKO\n\nx\xF4\x8F\xBF\xBF\n";
  for (std::size_t size = 1; size <= typed.size() + 1; ++size) {
    ConsoleTyping typing;
    std::string lines;
    for (std::size_t at = 0; at < typed.size(); at += size) {
      std::string bytes;
      takeConsoleUnits(typing, std::u16string_view(typed).substr(at, size), bytes);
      lines += bytes;
    }
    std::string last;
    endConsoleTyping(typing, last);
    lines += last;
    EXPECT_EQ(lines, expected) << "reads of " << size << " units";
  }
}

}  // namespace
