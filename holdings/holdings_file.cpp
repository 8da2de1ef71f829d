#include "holdings/holdings_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "holdings/numbers.h"
#include "holdings/recent_texts.h"
#include "holdings/record_scan.h"
#include "holdings/stream_read.h"
#include "holdings/text_pool.h"

namespace {

// The bytes in front of the first line of the buffer, where a long text that keeps the buffer
// writes its length (adoptLongText).
constexpr std::size_t kFrontGap = 16;
static_assert(kFrontGap >= kAdoptedTextFront && kFrontGap % 2 == 0);

// A new buffer for `file` with room for `bytes` after its front gap, holding nothing yet. Throws
// std::bad_alloc, leaving `file` as it was, when it cannot be had.
std::unique_ptr<char[], FreeBudgeted> newBuffer(std::size_t bytes, std::size_t& size) {
  size = kFrontGap + bytes;
  std::unique_ptr<char[], FreeBudgeted> buffer(
      static_cast<char*>(allocateBudgeted(size, alignof(std::max_align_t))));
  if (buffer == nullptr) throw std::bad_alloc();
  return buffer;
}

// Makes space at the end of the buffer for more bytes: moves the bytes not yet taken to its front,
// or, when they fill it, grows it by a quarter, at least a block. Throws std::bad_alloc, leaving
// the buffer as it was, when memory for the larger one cannot be had.
void makeSpace(HoldingsFile& file) {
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
  // Room is left after the bytes read, always: a read that ends the stream comes after this, so
  // the line end put after a last line that has none has its byte.
  if (file.end < file.size) return;
  // By a quarter rather than twice: the address space and the budget a long line takes stay
  // close to its size, and growing in place costs no copy.
  const std::size_t growth = std::max(file.size / 4, kHoldingsBlockBytes);
  const std::size_t size = file.size + growth;
  if (size < file.size) throw std::bad_alloc();
  // Grown in place where the C library can, so that a long line is never held twice.
  void* const grown = resizeBudgeted(file.buffer.get(), size);
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(file.buffer.release());
  file.buffer.reset(static_cast<char*>(grown));
  file.size = size;
}

// Reads more of the stream into the buffer: what one read gives, so that a pipe is never waited
// on for bytes beyond the line that is needed. Returns false when nothing more can be had: at the
// end of the stream, or when reading fails, marking the file so. Called only while the file is
// being read: lineAhead stops at its end or a failure.
bool fill(HoldingsFile& file) {
  makeSpace(file);
  const std::size_t from = file.end;
  std::size_t got = 0;
  // Nothing is read through stdio before, so stdio holds nothing to skip.
  switch (readDescriptor(descriptorOf(file.stream), file.buffer.get() + from,
                         std::min(file.size - from, kHoldingsBlockBytes), got)) {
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
  std::unique_ptr<char[], FreeBudgeted> fresh =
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

// Records are split a batch at a time, and the names of a batch looked up before any is kept, so
// that the reads of their slots overlap.
constexpr std::int32_t kBatch = 16;

// A company name of the batch, split from its line but not kept yet.
struct PendingName {
  std::string_view text;
  // Whether it is looked up among the recent names, and where.
  bool shared = false;
  TextLookup lookup;
};

// What one readHoldings call reads into and with, and the next entry it fills.
struct RecordsRead {
  HoldingsFile& file;
  std::int32_t holdingCount;
  Text* symbols;
  Text* companyNames;
  std::int32_t* shareCounts;
  double* sharePrices;
  TextPool& symbolPool;
  TextPool& namePool;
  RecentTexts recentNames;
  std::int32_t next;
  std::array<PendingName, kBatch> pending;
};

// Whether a record split from the buffer's first line, whose fields are `fields`, has a text long
// enough to keep the buffer as its own block.
bool keepsBuffer(const RecordsRead& read, const char* lineStart, const RecordFields& fields) {
  return lineStart == read.file.buffer.get() + kFrontGap &&
         std::max(fields.symbol.size(), fields.companyName.size()) >= kOwnBlockTextLength;
}

// Splits the record lines from `line` on, before `complete`, into the entries from read.next on,
// a batch of them at most, keeping all but their names; sets `got` to how many and returns where
// the next line starts. A record at the buffer's start whose text keeps the buffer is kept whole,
// as a batch of its own: `keptBuffer` is then set, `got` is left as it was and the file reads on
// in another buffer.
const char* splitBatch(RecordsRead& read, const char* line, const char* complete, std::int32_t& got,
                       bool& keptBuffer) {
  // The columns in locals: the calls that keep a text could, for all the compiler knows, change
  // `read`, which would have it load each column again for every record.
  Text* const symbols = read.symbols + read.next;
  std::int32_t* const shareCounts = read.shareCounts + read.next;
  double* const sharePrices = read.sharePrices + read.next;
  const bool namesShared = !read.recentNames.slots.empty();
  const std::int32_t batch = std::min(kBatch, read.holdingCount - read.next);
  RecordFields fields;
  std::int32_t split = 0;
  for (; split < batch && line != complete; ++split) {
    const char* const lineStart = line;
    line = scanRecord(line, complete, fields) + 1;
    if (split == 0 && keepsBuffer(read, lineStart, fields)) {
      keepLongRecord(read.file, line, fields, symbols[0], read.companyNames[read.next],
                     read.symbolPool, read.namePool);
      shareCounts[0] = fields.shareCount;
      sharePrices[0] = fields.sharePrice;
      ++read.next;
      keptBuffer = true;
      return line;
    }
    PendingName& name = read.pending[static_cast<std::size_t>(split)];
    name.text = fields.companyName;
    name.shared = namesShared && sharedLength(name.text);
    if (name.shared) name.lookup = lookUpText(read.recentNames, name.text);
    symbols[split] = keepText(read.symbolPool, fields.symbol);
    shareCounts[split] = fields.shareCount;
    sharePrices[split] = fields.sharePrice;
  }
  got = split;
  return line;
}

// Keeps the company names of the `got` entries that splitBatch split last, and moves read.next
// past them.
void keepBatchNames(RecordsRead& read, std::int32_t got) {
  Text* const companyNames = read.companyNames + read.next;
  for (std::int32_t j = 0; j < got; ++j) {
    PendingName& name = read.pending[static_cast<std::size_t>(j)];
    companyNames[j] = name.shared
                          ? keepRecentText(read.namePool, read.recentNames, name.lookup, name.text)
                          : keepText(read.namePool, name.text);
  }
  read.next += got;
}

// Takes every whole line in the file's buffer as a record, up to the count, before more is read.
void takeBufferedRecords(RecordsRead& read) {
  HoldingsFile& file = read.file;
  const char* const bytes = file.buffer.get();
  const char* const complete = bytes + file.complete;
  const char* line = bytes + file.start;
  bool keptBuffer = false;
  while (!keptBuffer && read.next < read.holdingCount && line != complete) {
    std::int32_t got = 0;
    line = splitBatch(read, line, complete, got, keptBuffer);
    keepBatchNames(read, got);
  }
  if (!keptBuffer) file.start = static_cast<std::size_t>(line - bytes);
}

}  // namespace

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

void readHoldings(HoldingsFile& file, std::int32_t holdingCount, Text symbols[],
                  Text companyNames[], std::int32_t shareCounts[], double sharePrices[],
                  TextPool& symbolPool, TextPool& namePool) {
  assert(holdingCount >= 0);
  RecordsRead read{.file = file,
                   .holdingCount = holdingCount,
                   .symbols = symbols,
                   .companyNames = companyNames,
                   .shareCounts = shareCounts,
                   .sharePrices = sharePrices,
                   .symbolPool = symbolPool,
                   .namePool = namePool,
                   .recentNames = {},
                   .next = 0,
                   .pending = {}};
  // A name of 8 to 254 bytes met again shares the copy kept first, through slots for as many
  // names as there are records, freed on return.
  prepareRecentTexts(read.recentNames, holdingCount);
  while (read.next < holdingCount && lineAhead(file)) takeBufferedRecords(read);
}
