#include "holdings/holdings_file.h"

#include <cstring>
#include <new>
#include <string>

#include "holdings/numbers.h"

namespace {

// The word starting at `start`: up to the next blank or the end of the line.
std::string_view wordAt(std::string_view line, std::size_t start) {
  const std::size_t end = line.find(' ', start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

RecordFields parseRecordLine(std::string_view line) {
  RecordFields fields;
  const std::size_t symbolEnd = line.find(' ');
  if (symbolEnd == std::string_view::npos) {
    fields.symbol = line;
    return fields;
  }
  fields.symbol = line.substr(0, symbolEnd);

  // The name ends at the first '#' that closes a word after the symbol: one followed by a blank
  // or by the end of the line. A '#' inside a word, or at the end of the symbol, does not count.
  const std::size_t nameStart = symbolEnd + 1;
  std::size_t terminator = line.find('#', nameStart);
  while (terminator != std::string_view::npos && terminator + 1 < line.size() &&
         line[terminator + 1] != ' ') {
    terminator = line.find('#', terminator + 1);
  }
  if (terminator == std::string_view::npos) {
    fields.companyName = line.substr(nameStart);
    return fields;
  }
  fields.companyName = line.substr(nameStart, terminator - nameStart);

  const std::size_t sharesStart = terminator + 2;
  if (sharesStart > line.size()) return fields;
  const std::string_view sharesWord = wordAt(line, sharesStart);
  fields.shareCount = parseInteger(sharesWord);

  const std::size_t priceStart = sharesStart + sharesWord.size() + 1;
  if (priceStart > line.size()) return fields;
  fields.sharePrice = parsePrice(wordAt(line, priceStart));
  return fields;
}

namespace {

// Makes room at the end of the buffer for more bytes: moves the bytes not yet taken to its front,
// or, when they fill it, doubles it. Returns false, marking the file, when memory runs out.
bool makeRoom(HoldingsFile& file, std::uint64_t& memoryLeft) {
  if (file.start > 0) {
    std::memmove(file.buffer.data(), file.buffer.data() + file.start, file.end - file.start);
    file.end -= file.start;
    file.scanned -= file.start;
    file.start = 0;
  }
  if (file.end < file.buffer.size()) return true;
  const std::size_t size = file.buffer.empty() ? kHoldingsBlockBytes : file.buffer.size() * 2;
  // While the buffer grows, the old one and the new one are both held.
  if (size > memoryLeft || size < file.buffer.size()) {
    file.outOfMemory = true;
    return false;
  }
  try {
    std::vector<char> grown(size);
    if (file.end > 0) std::memcpy(grown.data(), file.buffer.data(), file.end);
    memoryLeft -= size - file.buffer.size();
    file.buffer.swap(grown);
  } catch (const std::bad_alloc&) {
    file.outOfMemory = true;
    return false;
  }
  return true;
}

}  // namespace

bool readLine(HoldingsFile& file, std::uint64_t& memoryLeft, std::string_view& line) {
  if (file.readFailed || file.outOfMemory) return false;
  for (;;) {
    const char* bytes = file.buffer.data();
    const void* newline = file.scanned < file.end
                              ? std::memchr(bytes + file.scanned, '\n', file.end - file.scanned)
                              : nullptr;
    if (newline != nullptr) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes);
      line = std::string_view(bytes + file.start, at - file.start);
      file.start = file.scanned = at + 1;
      return true;
    }
    file.scanned = file.end;
    if (file.ended) {
      if (file.start == file.end) return false;
      line = std::string_view(bytes + file.start, file.end - file.start);
      file.start = file.scanned = file.end;
      return true;
    }
    if (!makeRoom(file, memoryLeft)) return false;
    const std::size_t wanted = file.buffer.size() - file.end;
    const std::size_t got = std::fread(file.buffer.data() + file.end, 1, wanted, file.stream);
    file.end += got;
    if (got < wanted) {
      if (std::ferror(file.stream)) {
        file.readFailed = true;
        return false;
      }
      file.ended = true;
    }
  }
}

std::int32_t readCountLine(HoldingsFile& file, std::uint64_t& memoryLeft) {
  std::string_view line;
  if (!readLine(file, memoryLeft, line)) return 0;
  // Editors on Windows often start a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  return parseInteger(line);
}

ReadResult readHoldings(HoldingsFile& file, std::int32_t holdingCount, Text symbols[],
                        Text companyNames[], std::int32_t shareCounts[], double sharePrices[],
                        TextPool& symbolText, TextPool& nameText, std::uint64_t& memoryLeft) {
  std::string_view line;
  for (std::int32_t i = 0; i < holdingCount; ++i) {
    if (!readLine(file, memoryLeft, line)) break;
    const RecordFields fields = parseRecordLine(line);
    Text symbol;
    Text companyName;
    if (!keepText(symbolText, memoryLeft, fields.symbol, symbol) ||
        !keepText(nameText, memoryLeft, fields.companyName, companyName)) {
      return ReadResult::outOfMemory;
    }
    symbols[i] = symbol;
    companyNames[i] = companyName;
    shareCounts[i] = fields.shareCount;
    sharePrices[i] = fields.sharePrice;
  }
  if (file.readFailed) return ReadResult::readFailed;
  if (file.outOfMemory) return ReadResult::outOfMemory;
  return ReadResult::read;
}

LoadResult loadHoldings(HoldingsFile& file, std::uint64_t memoryBudget, HoldingsTable& table,
                        std::int32_t& holdingCount) {
  table = HoldingsTable{};
  std::uint64_t memoryLeft = memoryBudget;
  holdingCount = readCountLine(file, memoryLeft);
  if (file.readFailed) return LoadResult::readFailed;
  if (file.outOfMemory) return LoadResult::outOfMemory;
  switch (createHoldingsTable(holdingCount, memoryLeft, table)) {
    case TableResult::negativeCount:
      return LoadResult::negativeCount;
    case TableResult::beyondMemory:
      return LoadResult::countBeyondMemory;
    case TableResult::created:
      break;
  }
  const ReadResult read =
      readHoldings(file, table.holdingCount, table.symbols.data(), table.companyNames.data(),
                   table.shareCounts.data(), table.sharePrices.data(), table.symbolText,
                   table.nameText, memoryLeft);
  if (read == ReadResult::read) return LoadResult::loaded;
  table = HoldingsTable{};
  return read == ReadResult::readFailed ? LoadResult::readFailed : LoadResult::outOfMemory;
}
