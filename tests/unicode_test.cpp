#include "console/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Stands in for the ANSI code page: Windows-1252's Latin-1 part, one character a byte, and no
// form at all for the byte 0x81.
bool decodeLatin1(std::string_view bytes, std::u16string& text) {
  text.clear();
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) == 0x81) return false;
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
  }
  return true;
}

struct NameCase {
  std::string name;
  std::string bytes;
  bool converts;
  std::u16string utf16;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class FileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, IsReadAsUtf8OrElseAsTheAnsiCodePage) {
  std::u16string name;
  EXPECT_EQ(fileNameToUtf16(GetParam().bytes, decodeLatin1, name), GetParam().converts);
  if (GetParam().converts) {
    EXPECT_TRUE(name == GetParam().utf16);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    testing::Values(NameCase{"ascii", "holdings.txt", true, u"holdings.txt"},
                    NameCase{"accents",
                             "caf\xC3\xA9 \xC3\x9C"
                             "bersicht.txt",
                             true, u"caf\u00E9 \u00DCbersicht.txt"},
                    NameCase{"cjk", "\xE6\xA0\xAA\xE5\xBC\x8F.txt", true, u"\u682A\u5F0F.txt"},
                    NameCase{"emoji", "\xF0\x9F\x93\x88.txt", true, u"\U0001F4C8.txt"},
                    NameCase{"windows_1252", "caf\xE9.txt", true, u"caf\u00E9.txt"},
                    NameCase{"overlong_slash_falls_back",
                             "a\xC0\xAF"
                             "b",
                             true, u"a\u00C0\u00AFb"},
                    NameCase{"truncated_sequence_falls_back", "caf\xC3", true, u"caf\u00C3"},
                    NameCase{"encoded_surrogate_falls_back", "\xED\xA0\x80", true,
                             u"\u00ED\u00A0\u0080"},
                    NameCase{"beyond_u10ffff_falls_back", "\xF4\x90\x80\x80", true,
                             u"\u00F4\u0090\u0080\u0080"},
                    NameCase{"no_form_in_the_code_page", "\x81x", false, u""},
                    NameCase{"nul", std::string("a\0b", 3), false, u""},
                    NameCase{"empty", "", true, u""}),
    [](const testing::TestParamInfo<NameCase>& c) { return c.param.name; });

TEST(Utf16ToUtf8Test, WritesEveryCharacterAndReplacesLoneSurrogates) {
  EXPECT_EQ(utf16ToUtf8(u"caf\u00E9"), "caf\xC3\xA9");
  EXPECT_EQ(utf16ToUtf8(u"\u682A\u5F0F"), "\xE6\xA0\xAA\xE5\xBC\x8F");
  EXPECT_EQ(utf16ToUtf8(u"\U0001F4C8"), "\xF0\x9F\x93\x88");
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(utf16ToUtf8(u"x" + std::u16string(1, char16_t{0xDC00})), "x\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\0')), std::string(1, '\0'));
}

TEST(TextToShowTest, ShowsUtf8AsItsCharactersAndOtherBytesFromTheCodePage) {
  EXPECT_TRUE(textToShow("Nestl\xC3\xA9 S.A.", decodeLatin1) == u"Nestl\u00E9 S.A.");
  EXPECT_TRUE(textToShow("Nestl\xE9 S.A.", decodeLatin1) == u"Nestl\u00E9 S.A.");
  EXPECT_TRUE(textToShow("\xE6\xA0\xAA \xE9\xE9 \xC3\xA9", decodeLatin1) ==
              u"\u682A \u00E9\u00E9 \u00E9");
  EXPECT_TRUE(textToShow("a\x81z", decodeLatin1) == u"a\uFFFDz");
  EXPECT_TRUE(textToShow("", decodeLatin1).empty());
}

TEST(UnfinishedUtf8TailTest, CountsTheStartOfASequenceCutAtTheEnd) {
  EXPECT_EQ(unfinishedUtf8Tail("abc"), 0u);
  EXPECT_EQ(unfinishedUtf8Tail("caf\xC3"), 1u);
  EXPECT_EQ(unfinishedUtf8Tail("caf\xC3\xA9"), 0u);
  EXPECT_EQ(unfinishedUtf8Tail("\xE6\xA0"), 2u);
  EXPECT_EQ(unfinishedUtf8Tail("\xF0\x9F\x93"), 3u);
  EXPECT_EQ(unfinishedUtf8Tail("\xF0\x9F\x93\x88"), 0u);
  EXPECT_EQ(unfinishedUtf8Tail(""), 0u);
}

}  // namespace
