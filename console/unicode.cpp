/*
 * Converts between UTF-8 and UTF-16 and turns what single console reads deliver into UTF-8 text.
 * The validity check, the run splitter and both converters to UTF-16 step by the length
 * utf8SequenceLength returns, so decode can take its bytes unchecked. In the other direction,
 * utf16ToUtf8 replaces lone surrogates before appendUtf8 encodes. Only the caller's ConsoleTyping
 * lasts between calls: it carries a unit held back by one takeConsoleUnits to the next, and
 * endConsoleTyping flushes it after the last.
 */
#include "console/unicode.h"

#include <cassert>

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr char16_t kReplacement = u'\uFFFD';

// The code point of the valid sequence of `length` bytes at `bytes`.
char32_t decode(const unsigned char* bytes, std::size_t length) {
  switch (length) {
    case 1:
      return bytes[0];
    case 2:
      return static_cast<char32_t>((bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F));
    case 3:
      // For E2 82 AC this joins 0x2, 0x02 and 0x2C into 0x20AC.
      return static_cast<char32_t>((bytes[0] & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 |
                                   (bytes[2] & 0x3F));
    default:
      return static_cast<char32_t>((bytes[0] & 0x07) << 18 | (bytes[1] & 0x3F) << 12 |
                                   (bytes[2] & 0x3F) << 6 | (bytes[3] & 0x3F));
  }
}

// Writes the UTF-16 form of `code` at `to`, one unit or a surrogate pair, and returns how many.
std::size_t encodeUtf16(char32_t code, char16_t to[2]) {
  if (code < 0x10000) {
    to[0] = static_cast<char16_t>(code);
    return 1;
  }
  // The offset leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, whose halves 0x3D and
  // 0x200 give D83D DE00.
  code -= 0x10000;
  to[0] = static_cast<char16_t>(0xD800 + (code >> 10));
  to[1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  return 2;
}

// Does not check for surrogates, which would come out as three bytes that utf8SequenceLength
// rejects; the caller replaces them first.
void appendUtf8(char32_t code, std::string& text) {
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | code >> 6));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | code >> 12));
    text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | code >> 18));
    text.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char first = bytes[0];
  if (first < 0x80) return 1;
  std::size_t length = 0;
  // The range the second byte must fall in, which rules out overlong forms, encoded surrogates
  // and code points above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    // E0 80 to E0 9F would spell code points below U+0800, and ED A0 onwards would spell U+D800 to
    // U+DFFF.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    // Here the lead is a continuation byte, C0 or C1 (overlong forms only), or F5 and above (past
    // U+10FFFF).
    return 0;
  }
  // The size test must come first, since the second byte may not exist.
  if (text.size() < length || bytes[1] < low || bytes[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(bytes[i])) return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

void appendUtf8AsUtf16(std::string_view bytes, std::u16string& text) {
  // A length of 0 would never advance the loop, so validity has to be settled before the call.
  assert(isValidUtf8(bytes));
  while (!bytes.empty()) {
    const std::size_t length = utf8SequenceLength(bytes);
    char16_t units[2];
    text.append(
        units,
        encodeUtf16(decode(reinterpret_cast<const unsigned char*>(bytes.data()), length), units));
    bytes.remove_prefix(length);
  }
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      appendUtf8(0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) +
                     static_cast<char32_t>(text[i + 1] - 0xDC00),
                 bytes);
      // The low half is already used; visited again, it would add a U+FFFD.
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(kReplacement, bytes);
    } else {
      appendUtf8(unit, bytes);
    }
  }
  return bytes;
}

NameForm fileNameToUtf16(std::string_view bytes, std::u16string& name) {
  name.clear();
  // NUL is valid UTF-8, so it needs its own test; coming first, it decides even for bytes that are
  // also invalid.
  if (bytes.find('\0') != std::string_view::npos) return NameForm::none;
  if (!isValidUtf8(bytes)) return NameForm::notUtf8;
  appendUtf8AsUtf16(bytes, name);
  return NameForm::utf16;
}

ByteRun firstRun(std::string_view bytes) {
  ByteRun run;
  run.utf8 = utf8SequenceLength(bytes) != 0;
  if (run.utf8) {
    // At the end of the bytes the rest is empty and its length 0, which stops the loop.
    for (std::size_t length; (length = utf8SequenceLength(bytes.substr(run.size))) != 0;) {
      run.size += length;
    }
  } else {
    while (run.size < bytes.size() && utf8SequenceLength(bytes.substr(run.size)) == 0) ++run.size;
  }
  return run;
}

std::size_t utf8ToUtf16(std::string_view bytes, char16_t* to, std::size_t capacity,
                        std::size_t& units) {
  assert(isValidUtf8(bytes));
  units = 0;
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const std::size_t length = utf8SequenceLength(bytes.substr(taken));
    // Four bytes make a surrogate pair.
    const std::size_t needs = length == 4 ? 2 : 1;
    // `units` never exceeds `capacity`, so the subtraction cannot wrap. With room for 3 units, two
    // four-byte characters yield one: 2 units written, 4 bytes taken.
    if (length == 0 || capacity - units < needs) break;
    units += encodeUtf16(
        decode(reinterpret_cast<const unsigned char*>(bytes.data()) + taken, length), to + units);
    taken += length;
  }
  return taken;
}

std::size_t unfinishedUtf8Tail(std::string_view bytes) {
  // Look back at most three bytes for a lead byte whose sequence runs past the end.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (isContinuation(byte)) continue;
    const std::size_t wanted = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // E2 82 wants 3 bytes and has 2, so 2 is returned; with AC added nothing is missing and the
    // result is 0.
    return wanted > back ? back : 0;
  }
  return 0;
}

void takeConsoleUnits(ConsoleTyping& typing, std::u16string_view units, std::string& bytes) {
  bytes.clear();
  std::u16string text = typing.pendingUnit;
  text.append(units);
  typing.pendingUnit.clear();
  // A console line ends in CR LF, and a read can stop between the two.
  if (!text.empty() && ((text.back() >= 0xD800 && text.back() <= 0xDBFF) || text.back() == u'\r')) {
    // A read of a lone CR leaves `text` empty, so `bytes` stays empty and `atLineStart` keeps its
    // value.
    typing.pendingUnit = text.back();
    text.pop_back();
  }
  if (typing.atLineStart && !text.empty() && text[0] == 0x1A) {
    typing.ended = true;
    return;
  }
  for (const char byte : utf16ToUtf8(text)) {
    // The CR is already in `bytes` when its LF arrives, so it is taken back; a CR before anything
    // else stays.
    if (byte == '\n' && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    bytes.push_back(byte);
  }
  if (!bytes.empty()) typing.atLineStart = bytes.back() == '\n';
}

void endConsoleTyping(ConsoleTyping& typing, std::string& bytes) {
  // Reads `ended` before setting it: after Ctrl-Z a waiting unit is dropped, and a second call
  // yields nothing.
  bytes = typing.ended ? std::string() : utf16ToUtf8(typing.pendingUnit);
  typing.pendingUnit.clear();
  typing.ended = true;
}
