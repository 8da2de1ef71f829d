#include "holdings/holdings_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "holdings/machine_words.h"
#include "holdings/numbers.h"
#include "holdings/recent_texts.h"
#include "holdings/stream_read.h"
#include "holdings/text_pool.h"

namespace {

// The high bit of each byte of `word` that equals the byte repeated in `pattern`. Only the lowest
// one is sure: a borrow can mark bytes above it too.
std::uint64_t matches(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t diff = word ^ pattern;
  return (diff - kOnes) & ~diff & kHighs;
}

// The first `byte` in [from, end), or `end` when there is none. Eight bytes past `end` must be
// readable. Eight bytes are looked at a time, without a call: the fields of a record line are
// short, and a library search costs more to start than to run.
const char* findBefore(const char* from, const char* end, char byte) {
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
  for (; from < end; from += 8) {
    const std::uint64_t found = matches(loadWord(from), pattern);
    if (found != 0) return std::min(from + std::countr_zero(found) / 8, end);
  }
  return end;
}

std::string_view between(const char* first, const char* last) {
  return std::string_view(first, static_cast<std::size_t>(last - first));
}

// Splits the record line that starts at `line` into `fields`, as parseRecordLine does, and
// returns where its line end is. The line must end with '\n' before `limit`, with eight bytes
// readable past that.
const char* scanRecord(const char* line, const char* limit, RecordFields& fields) {
  fields = RecordFields{};
  // Finding the line end first lets each field's search look for one byte only.
  const auto* const lineEnd =
      static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(limit - line)));
  const char* const symbolEnd = findBefore(line, lineEnd, ' ');
  fields.symbol = between(line, symbolEnd);
  if (symbolEnd == lineEnd) return lineEnd;

  // The name ends at the first '#' that closes a word after the symbol: one followed by a blank
  // or by the end of the line. A '#' inside a word, or at the end of the symbol, does not count.
  const char* const nameStart = symbolEnd + 1;
  const char* terminator = findBefore(nameStart, lineEnd, '#');
  while (terminator != lineEnd && terminator + 1 != lineEnd && terminator[1] != ' ') {
    terminator = findBefore(terminator + 1, lineEnd, '#');
  }
  fields.companyName = between(nameStart, terminator);
  if (terminator == lineEnd || terminator + 1 == lineEnd) return lineEnd;

  const char* const sharesStart = terminator + 2;
  const char* const sharesEnd = findBefore(sharesStart, lineEnd, ' ');
  fields.shareCount = parseInteger(between(sharesStart, sharesEnd));
  if (sharesEnd == lineEnd) return lineEnd;

  const char* const priceStart = sharesEnd + 1;
  const char* const priceEnd = findBefore(priceStart, lineEnd, ' ');
  fields.sharePrice = parsePrice(between(priceStart, priceEnd));
  return lineEnd;
}

#if defined(__SSE2__) || defined(_M_X64)
// Where the record scanner finds a line's fields by comparing 16 bytes at once: processors with
// SSE2, which every x86-64 one has. Elsewhere scanRecord alone does it.
#define HOLDINGS_WINDOW_SCAN 1

// The window scan looks at up to two halves of this many bytes from a line's start, the second
// only when the first holds no line end; each half it looks at must be readable.
constexpr std::size_t kHalfWindowBytes = 64;

// Bit i of each mask is set when byte i of a half window is a blank, a '#' or a line end.
struct HalfMasks {
  std::uint64_t blanks = 0;
  std::uint64_t hashes = 0;
  std::uint64_t lineEnds = 0;
};

HalfMasks halfMasks(const char* half) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i lineEnd = _mm_set1_epi8('\n');
  const auto bitsOf = [](__m128i bytes, __m128i pattern, int at) {
    const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern));
    return static_cast<std::uint64_t>(static_cast<unsigned>(bits)) << at;
  };
  HalfMasks masks;
  for (int at = 0; at < static_cast<int>(kHalfWindowBytes); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half + at));
    masks.blanks |= bitsOf(bytes, blank, at);
    masks.hashes |= bitsOf(bytes, hash, at);
    masks.lineEnds |= bitsOf(bytes, lineEnd, at);
  }
  return masks;
}

// A mask of the whole window: bit i, for byte i, in `low` below 64 and in `high` from there.
struct Bits {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

Bits operator&(Bits a, Bits b) { return {a.low & b.low, a.high & b.high}; }
Bits operator|(Bits a, Bits b) { return {a.low | b.low, a.high | b.high}; }

// The bits from `place` (0 to 127) up, and the one bit at `place`.
Bits from(int place) {
  const std::uint64_t all = ~std::uint64_t{0};
  return place < 64 ? Bits{all << place, all} : Bits{0, all << (place - 64)};
}
Bits only(int place) {
  return place < 64 ? Bits{std::uint64_t{1} << place, 0}
                    : Bits{0, std::uint64_t{1} << (place - 64)};
}

// The bit of each byte whose next byte's bit is set in `bits`.
Bits before(Bits bits) { return {bits.low >> 1 | bits.high << 63, bits.high >> 1}; }

// The place of the lowest set bit of `bits`, or `none` when there is none.
int lowestOr(Bits bits, int none) {
  if (bits.low != 0) return std::countr_zero(bits.low);
  return bits.high != 0 ? 64 + std::countr_zero(bits.high) : none;
}

// scanRecord for a line that ends within 2 * kHalfWindowBytes of `line`, where bytes are readable
// up to `readable`: the fields are found from masks of the whole line, without a branch for each
// byte or each field. Returns where the line end is, or null, having changed nothing, when the
// line is longer than the window or the half it needs is not readable.
const char* scanRecordInWindow(const char* line, const char* readable, RecordFields& fields) {
  const HalfMasks first = halfMasks(line);
  HalfMasks second;
  if (first.lineEnds == 0) {
    if (readable - line < static_cast<std::ptrdiff_t>(2 * kHalfWindowBytes)) return nullptr;
    second = halfMasks(line + kHalfWindowBytes);
    if (second.lineEnds == 0) return nullptr;
  }
  const int end = lowestOr(Bits{first.lineEnds, second.lineEnds}, 0);
  const char* const lineEnd = line + end;
  fields = RecordFields{};
  if (end == 0) return lineEnd;
  const Bits past = from(end);
  const Bits inLine = {~past.low, ~past.high};
  const Bits blanks = Bits{first.blanks, second.blanks} & inLine;
  const int symbolEnd = lowestOr(blanks, end);
  fields.symbol = between(line, line + symbolEnd);
  if (symbolEnd == end) return lineEnd;

  // A '#' closes the name when a blank or the line end follows it.
  const int nameStart = symbolEnd + 1;
  const Bits closing = before(blanks) | only(end - 1);
  const Bits hashes = {first.hashes, second.hashes};
  const int terminator = lowestOr(hashes & closing & from(nameStart), end);
  fields.companyName = between(line + nameStart, line + terminator);
  if (terminator >= end - 1) return lineEnd;

  const int sharesStart = terminator + 2;
  const int sharesEnd = lowestOr(blanks & from(sharesStart), end);
  fields.shareCount = parseInteger(between(line + sharesStart, line + sharesEnd));
  if (sharesEnd == end) return lineEnd;

  const int priceStart = sharesEnd + 1;
  const int priceEnd = lowestOr(blanks & from(priceStart), end);
  fields.sharePrice = parsePrice(between(line + priceStart, line + priceEnd));
  return lineEnd;
}
#endif

// The bytes past the buffer's capacity that are always there: one for the line end put after a
// last line that has none, and room for what is read past a line end: a word, or the fixed-size
// copy of a text that ends just before it.
constexpr std::size_t kBufferPadding = 1 + kPaddedTextCopy + 8;

// The bytes in front of the first line of the buffer, where a long text that keeps the buffer
// writes its length (adoptLongText).
constexpr std::size_t kFrontGap = 16;
static_assert(kFrontGap >= kAdoptedTextFront && kFrontGap % 2 == 0);

std::size_t capacityOf(const HoldingsFile& file) {
  return file.size == 0 ? 0 : file.size - kBufferPadding;
}

// A new buffer for `file` with room for `bytes` after its front gap, holding nothing yet. Throws
// std::bad_alloc, leaving `file` as it was, when it cannot be had.
std::unique_ptr<char[], GiveBudgeted> newBuffer(std::size_t bytes, std::size_t& size) {
  size = kFrontGap + bytes + kBufferPadding;
  std::unique_ptr<char[], GiveBudgeted> buffer(
      static_cast<char*>(takeBudgeted(size, alignof(std::max_align_t))));
  if (buffer == nullptr) throw std::bad_alloc();
  return buffer;
}

// Makes room at the end of the buffer for more bytes: moves the bytes not yet taken to its front,
// or, when they fill it, grows it by a quarter, at least a block. Throws std::bad_alloc, leaving
// the buffer as it was, when memory for the larger one cannot be had.
void makeRoom(HoldingsFile& file) {
  if (file.buffer == nullptr) {
    file.buffer = newBuffer(kHoldingsBlockBytes, file.size);
    file.start = file.complete = file.end = kFrontGap;
    return;
  }
  if (file.start > kFrontGap) {
    const std::size_t taken = file.start - kFrontGap;
    std::memmove(file.buffer.get() + kFrontGap, file.buffer.get() + file.start,
                 file.end - file.start);
    file.end -= taken;
    file.complete = file.complete > file.start ? file.complete - taken : kFrontGap;
    file.start = kFrontGap;
  }
  if (file.end < capacityOf(file)) return;
  // By a quarter rather than twice: the address space and the budget a long line takes stay
  // close to its size, and growing in place costs no copy.
  const std::size_t growth = std::max(capacityOf(file) / 4, kHoldingsBlockBytes);
  const std::size_t capacity = capacityOf(file) + growth;
  if (capacity < capacityOf(file) || capacity > SIZE_MAX - kBufferPadding) throw std::bad_alloc();
  // Grown in place where the C library can, so that a long line is never held twice.
  void* const grown = resizeBudgeted(file.buffer.get(), capacity + kBufferPadding);
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(file.buffer.release());
  file.buffer.reset(static_cast<char*>(grown));
  file.size = capacity + kBufferPadding;
}

// Reads more of the stream into the buffer: what one read gives, so that a pipe is never waited
// on for bytes beyond the line that is needed. Returns false when nothing more can be had: at the
// end of the stream, or when reading fails, marking the file so.
bool fill(HoldingsFile& file) {
  if (file.state != FileState::reading) return false;
  makeRoom(file);
  const std::size_t from = file.end;
  std::size_t got = 0;
  // Nothing is read through stdio before, so stdio holds nothing to skip.
  switch (readDescriptor(descriptorOf(file.stream), file.buffer.get() + from,
                         std::min(capacityOf(file) - from, kHoldingsBlockBytes), got)) {
    case StreamRead::got:
      break;
    case StreamRead::ended:
      file.state = FileState::ended;
      return false;
    case StreamRead::failed:
      file.state = FileState::failed;
      return false;
  }
  file.end += got;
  for (std::size_t at = file.end; at > from; --at) {
    if (file.buffer[at - 1] == '\n') {
      file.complete = at;
      break;
    }
  }
  return true;
}

// Makes sure that a whole line, ended by '\n', starts at file.start: reads more as needed, and
// ends a last line that has no line end with one. False when no line is left.
bool lineAhead(HoldingsFile& file) {
  while (file.complete <= file.start) {
    if (file.state == FileState::ended) {
      if (file.start == file.end) return false;
      file.buffer[file.end++] = '\n';
      file.complete = file.end;
      return true;
    }
    if (!fill(file) && file.state == FileState::failed) return false;
  }
  return true;
}

// Keeps the record whose fields are `fields`, the first line in the buffer, which ends just before
// `next`, and has a text of kOwnBlockTextLength bytes or more: its longer text keeps the buffer
// itself as its block, and the file reads on in a new buffer that holds what followed the line,
// so that a long text is never held twice. The shorter text, at most half the line, is copied.
// Throws std::bad_alloc, having left the buffer to the file, when memory cannot be had.
void keepLongRecord(HoldingsFile& file, const char* next, const RecordFields& fields, Text& symbol,
                    Text& name, TextPool& symbolPool, TextPool& namePool) {
  const bool nameKeepsBuffer = fields.companyName.size() >= fields.symbol.size();
  // The other text first: the long one's length is written over the bytes in front of it.
  if (nameKeepsBuffer) {
    symbol = keepText(symbolPool, fields.symbol);
  } else {
    name = keepText(namePool, fields.companyName);
  }
  const auto after = static_cast<std::size_t>(next - file.buffer.get());
  const std::size_t rest = file.end - after;
  std::size_t size = 0;
  std::unique_ptr<char[], GiveBudgeted> fresh =
      newBuffer(std::max(kHoldingsBlockBytes, rest), size);
  if (rest > 0) std::memcpy(fresh.get() + kFrontGap, next, rest);
  char* const kept = file.buffer.get();
  if (nameKeepsBuffer) {
    name = adoptLongText(namePool, kept, fields.companyName);
  } else {
    symbol = adoptLongText(symbolPool, kept, fields.symbol);
  }
  // The pool owns the old buffer now.
  static_cast<void>(file.buffer.release());
  file.buffer = std::move(fresh);
  file.size = size;
  file.complete = file.complete > after ? file.complete - after + kFrontGap : kFrontGap;
  file.start = kFrontGap;
  file.end = kFrontGap + rest;
}

// Splits the record line at `line` into `fields` and returns where its line end is, as scanRecord
// does: from masks of the line where the window scan can take it, byte by byte otherwise. The
// line ends before `complete`; bytes are readable up to `readable`.
const char* scanLine(const char* line, const char* complete, const char* readable,
                     RecordFields& fields) {
#ifdef HOLDINGS_WINDOW_SCAN
  // A line end that the window holds is one of the whole lines before `complete`.
  if (readable - line >= static_cast<std::ptrdiff_t>(kHalfWindowBytes)) {
    const char* const lineEnd = scanRecordInWindow(line, readable, fields);
    if (lineEnd != nullptr) return lineEnd;
  }
#else
  static_cast<void>(readable);
#endif
  return scanRecord(line, complete, fields);
}

}  // namespace

RecordFields parseRecordLine(std::string_view line) {
  // The scanner wants a line end after the line and room to read past it.
  std::string padded(line);
  padded.append(1, '\n').append(8, '\0');
  RecordFields fields;
  scanRecord(padded.data(), padded.data() + padded.size(), fields);
  const auto rebased = [&](std::string_view view) {
    return view.empty()
               ? std::string_view()
               : line.substr(static_cast<std::size_t>(view.data() - padded.data()), view.size());
  };
  fields.symbol = rebased(fields.symbol);
  fields.companyName = rebased(fields.companyName);
  return fields;
}

HoldingsFile holdingsFileOn(std::FILE* stream) {
  HoldingsFile file;
  file.stream = stream;
  return file;
}

bool readLine(HoldingsFile& file, std::string_view& line) {
  if (!lineAhead(file)) return false;
  const char* const bytes = file.buffer.get();
  const auto* newline =
      static_cast<const char*>(std::memchr(bytes + file.start, '\n', file.complete - file.start));
  line = between(bytes + file.start, newline);
  file.start = static_cast<std::size_t>(newline - bytes) + 1;
  return true;
}

std::int32_t readCountLine(HoldingsFile& file) {
  std::string_view line;
  if (!readLine(file, line)) return 0;
  // Editors on Windows often start a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  return parseInteger(line);
}

ReadResult readHoldings(HoldingsFile& file, std::int32_t holdingCount, Text symbols[],
                        Text companyNames[], std::int32_t shareCounts[], double sharePrices[],
                        TextPool& symbolPool, TextPool& namePool) {
  RecentTexts recentNames;
  prepareRecentTexts(recentNames, holdingCount);
  const auto shared = [&recentNames](std::string_view name) {
    return sharedLength(name) && !recentNames.slots.empty();
  };
  // Records are split a batch at a time, and the names of a batch looked up before any is kept,
  // so that the reads of their slots overlap.
  constexpr std::int32_t kBatch = 16;
  std::array<std::string_view, kBatch> names;
  std::array<bool, kBatch> sharedNames;
  std::array<TextLookup, kBatch> lookups;
  RecordFields fields;
  for (std::int32_t i = 0; i < holdingCount && lineAhead(file);) {
    // Every whole line in the buffer is taken before more is read.
    const char* const bytes = file.buffer.get();
    const char* const complete = bytes + file.complete;
    const char* const readable = bytes + file.size;
    const char* line = bytes + file.start;
    bool keptBuffer = false;
    while (!keptBuffer && i < holdingCount && line != complete) {
      const std::int32_t batch = std::min(kBatch, holdingCount - i);
      std::int32_t got = 0;
      for (; got < batch && line != complete; ++got) {
        const char* const lineStart = line;
        line = scanLine(line, complete, readable, fields) + 1;
        if (got == 0 && lineStart == bytes + kFrontGap &&
            std::max(fields.symbol.size(), fields.companyName.size()) >= kOwnBlockTextLength) {
          // A batch of its own, after which the buffer is another.
          keepLongRecord(file, line, fields, symbols[i], companyNames[i], symbolPool, namePool);
          shareCounts[i] = fields.shareCount;
          sharePrices[i] = fields.sharePrice;
          keptBuffer = true;
          ++i;
          break;
        }
        const auto k = static_cast<std::size_t>(got);
        names[k] = fields.companyName;
        sharedNames[k] = shared(names[k]);
        if (sharedNames[k]) lookups[k] = lookUpText(recentNames, names[k]);
        symbols[i + got] = keepPaddedText(symbolPool, fields.symbol);
        shareCounts[i + got] = fields.shareCount;
        sharePrices[i + got] = fields.sharePrice;
      }
      for (std::int32_t j = 0; j < got; ++j) {
        const auto k = static_cast<std::size_t>(j);
        companyNames[i + j] = sharedNames[k]
                                  ? keepRecentText(namePool, recentNames, lookups[k], names[k])
                                  : keepPaddedText(namePool, names[k]);
      }
      i += got;
    }
    if (!keptBuffer) file.start = static_cast<std::size_t>(line - bytes);
  }
  return file.state == FileState::failed ? ReadResult::readFailed : ReadResult::read;
}
