#ifndef CONSOLE_UNICODE_H_
#define CONSOLE_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between the program's bytes and the UTF-16 of the Windows console and file system.
// They are plain code, used on Windows and tested everywhere. Bytes that are not UTF-8 are read in
// the ANSI code page, which only the Windows platform file can do: these functions split such
// bytes off and leave them to it.

// The length of the valid UTF-8 sequence at the start of `bytes`: 1 to 4, or 0 when it does not
// start with one (a stray continuation byte, an overlong form, an encoded surrogate, a code point
// above U+10FFFF, or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view bytes);

// Whether all of `bytes` is valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// Appends the UTF-16 form of `bytes`, which must be valid UTF-8, to `text`.
void appendUtf8AsUtf16(std::string_view bytes, std::u16string& text);

// The UTF-8 form of `text`. A surrogate without its pair becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// How a typed file name reads as UTF-16.
enum class NameForm { utf16, notUtf8, none };

// Sets `name` to the UTF-16 form of the file name typed as `bytes` and returns utf16 when they are
// valid UTF-8; returns notUtf8 when they are not, for the caller to read them in the ANSI code
// page, and none when they hold a NUL (the system would see only the part before it).
NameForm fileNameToUtf16(std::string_view bytes, std::u16string& name);

// The start of some bytes as a run of one kind: the longest run of valid UTF-8 sequences there,
// or, when they do not start with one, the longest run of bytes at none of which a valid sequence
// starts (bytes to be read in the ANSI code page).
struct ByteRun {
  std::size_t size = 0;
  bool utf8 = false;
};

// The first run of `bytes`; of size 0 when `bytes` is empty.
ByteRun firstRun(std::string_view bytes);

// Writes the UTF-16 form of as many whole characters from the start of `bytes`, which must be
// valid UTF-8, as fit in the `capacity` units at `to`, sets `units` to how many it wrote and
// returns how many bytes they stand for: a character is never cut, nor a surrogate pair split. At
// least one character is taken when `capacity` is 2 or more. Allocates nothing.
std::size_t utf8ToUtf16(std::string_view bytes, char16_t* to, std::size_t capacity,
                        std::size_t& units);

// How many bytes at the end of `bytes` are the start of a UTF-8 sequence that more bytes could
// still complete: 0 to 3.
std::size_t unfinishedUtf8Tail(std::string_view bytes);

// What has been typed at a Windows console so far, for takeConsoleUnits: a high surrogate that
// waits for the low one of its pair, whether the next unit starts a line, and whether the input
// has ended.
struct ConsoleTyping {
  std::u16string pendingUnit;
  bool atLineStart = true;
  bool ended = false;
};

// Sets `bytes` to the typed input that `units`, what one read of the console gave, stand for:
// their UTF-8, with each CR LF as LF. A high surrogate or a CR at the end of the read waits in
// `typing` for the next read, so that a pair or a line end cut between two reads is kept whole.
// Ctrl-Z (U+001A) at the start of a line ends the input, as it does for the C runtime:
// `typing.ended` is set and `bytes` is empty.
void takeConsoleUnits(ConsoleTyping& typing, std::u16string_view units, std::string& bytes);

// Ends the typed input once the console gives no more: sets `typing.ended` and sets `bytes` to
// the UTF-8 of a unit that still waited for the next read (a CR, or a high surrogate without its
// pair, which becomes U+FFFD), or to nothing.
void endConsoleTyping(ConsoleTyping& typing, std::string& bytes);

#endif  // CONSOLE_UNICODE_H_
