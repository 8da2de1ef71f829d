#ifndef CONSOLE_UNICODE_H_
#define CONSOLE_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between the program's bytes and the UTF-16 of the Windows console and file system.
// They are plain code, used on Windows and tested everywhere; the system's own conversion from
// the ANSI code page comes in as a decoder.

// Turns bytes of the ANSI code page into UTF-16; false when they have no UTF-16 form there.
using AnsiDecoder = bool (*)(std::string_view bytes, std::u16string& text);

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

// The UTF-16 name of a file whose name was typed as `bytes`: read as UTF-8 when it is valid
// UTF-8, and otherwise through `decodeAnsi`. False when it has no UTF-16 form, or holds a NUL
// (the system would see only the part before it).
bool fileNameToUtf16(std::string_view bytes, AnsiDecoder decodeAnsi, std::u16string& name);

// The text that `bytes` show on a console: each valid UTF-8 sequence as its character, and each
// run of bytes that is not valid UTF-8 through `decodeAnsi` (as U+FFFD where even that fails).
std::u16string textToShow(std::string_view bytes, AnsiDecoder decodeAnsi);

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
// their UTF-8, with each CR LF as LF. A high surrogate at the end of the read waits in `typing`
// for the next read, so that a pair cut between two reads is kept whole. Ctrl-Z (U+001A) at the
// start of a line ends the input, as it does for the C runtime: `typing.ended` is set and
// `bytes` is empty.
void takeConsoleUnits(ConsoleTyping& typing, std::u16string_view units, std::string& bytes);

#endif  // CONSOLE_UNICODE_H_
