#ifndef HOLDINGS_HOLDINGS_FILE_H_
#define HOLDINGS_HOLDINGS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "holdings/memory_budget.h"
#include "holdings/text.h"
#include "holdings/text_pool.h"

// How far reading a holdings file has gone: lines may still come, the stream has no more bytes,
// or reading it failed, after which no more lines are given.
enum class FileState { reading, ended, failed };

// A holdings file open for reading, read in blocks of up to 128 KiB, each what one read of the
// stream gives; a line longer than the buffer makes the buffer grow to hold it, in place where
// the C library can (resizeBudgeted), and a long text of such a line keeps the buffer itself as
// its block rather than a copy. The stream, opened in text mode by the caller, is not owned: the
// platform's text mode decides where lines end. `buffer[start, end)` holds bytes read and not yet
// taken, of which those before `complete` end with a line end; the buffer holds `size` bytes.
// Made by holdingsFileOn; only the functions below change it. Each of them that reads tells a
// failed read by leaving `state` failed, which the caller reads after the call.
struct HoldingsFile {
  std::FILE* stream = nullptr;
  std::unique_ptr<char[], FreeBudgeted> buffer;
  std::size_t size = 0;
  std::size_t start = 0;
  std::size_t complete = 0;
  std::size_t end = 0;
  FileState state = FileState::reading;
};

// The holdings file read from `stream`, from where the stream stands; nothing is read yet.
HoldingsFile holdingsFileOn(std::FILE* stream);

// The size of the blocks that a holdings file is read in. Lines cross blocks and grow them as
// they need, so the size changes only how many reads there are.
inline constexpr std::size_t kHoldingsBlockBytes = std::size_t{128} << 10;

// Sets `line` to the next line of `file`, without its line end, and returns true; returns false
// when no line is left, at the end of the file or once reading it has failed (its state then says
// which). A last line without a line end is a line. `line` is valid until the next call. Throws
// std::bad_alloc when the buffer cannot grow to hold the line; the file is then as it was.
bool readLine(HoldingsFile& file, std::string_view& line);

// Reads the first line of `file` and returns the holding count it starts with, read as
// parseInteger reads it: 0 when the line holds no number or the file has no line at all. A UTF-8
// byte-order mark (EF BB BF) at the start of the line, and so of the file, is skipped. When
// reading fails, 0 is returned and the file's state says so. Throws std::bad_alloc as readLine.
std::int32_t readCountLine(HoldingsFile& file);

// Reads the next `holdingCount` lines of `file` as record lines and stores record i at entry i of
// the four arrays, which must each hold `holdingCount` entries; symbols are kept in `symbolPool`
// and company names in `namePool`, where a name met again may share the copy kept first. Lines
// after them are left unread, but for what the last block read holds. When the file ends early,
// the entries without a record are left as they are (empty in a new table). Stops at once, with
// the entries from there on left as they are, when reading fails, which the file's state then
// says, as after readCountLine; throws std::bad_alloc when memory for a line or a text, or for
// finding names met again, cannot be had.
void readHoldings(HoldingsFile& file, std::int32_t holdingCount, Text symbols[],
                  Text companyNames[], std::int32_t shareCounts[], double sharePrices[],
                  TextPool& symbolPool, TextPool& namePool);

#endif  // HOLDINGS_HOLDINGS_FILE_H_
