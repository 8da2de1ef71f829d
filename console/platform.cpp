#include "console/platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "console/platform_system.h"

namespace {

// `bytes`, or the most that one allocation can ask for when that is less.
std::uint64_t cappedToAddressSpace(std::uint64_t bytes) {
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max());
  return bytes < limit ? bytes : limit;
}

// What the run takes beside what its budget counts (the streams' buffers, the C library's own,
// the stack, the allocator's bookkeeping) is kept back from the budget: a fixed part, and a part
// in proportion for the allocator's rounding and the pieces it cannot give back. Its size moves
// only the size of file from which a run is refused; the address-space tests run on both sides.
std::uint64_t roomLeftForBudget(std::uint64_t room) {
  const std::uint64_t reserve = (std::uint64_t{1} << 20) + room / 16;
  return room > reserve ? room - reserve : 0;
}

// Reads standard input one byte per call from a pipe or a terminal, so that nothing is read ahead
// of what is used there; a regular file is read in blocks, and what was read ahead of what the
// program took goes back to the file when the stream is synchronized.
class TypedInput : public std::streambuf {
 public:
  TypedInput() : seekable_(inputIsSeekable()) {}

 protected:
  int_type underflow() override {
    const std::size_t got = readInput(block_, seekable_ ? sizeof(block_) : 1);
    if (got == 0) return traits_type::eof();
    setg(block_, block_, block_ + got);
    return traits_type::to_int_type(block_[0]);
  }

  int sync() override {
    if (gptr() < egptr()) giveBackInput(static_cast<std::size_t>(egptr() - gptr()));
    setg(block_, block_, block_);
    return 0;
  }

 private:
  // The block size changes only how many reads a long line takes.
  char block_[1 << 16];
  const bool seekable_;
};

// Holds output until it is flushed, then writes it whole to standard output.
class HeldOutput : public std::streambuf {
 public:
  HeldOutput() : showsCharacters_(outputShowsCharacters()) { setp(held_, held_ + sizeof(held_)); }

 protected:
  int_type overflow(int_type c) override {
    if (!writeHeld(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  // Everything goes through the buffer, so that a character cut at its end waits for the rest.
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    std::streamsize done = 0;
    while (done < size) {
      if (pptr() == epptr() && !writeHeld(false)) return done;
      const auto part = std::min(size - done, static_cast<std::streamsize>(epptr() - pptr()));
      traits_type::copy(pptr(), text + done, static_cast<std::size_t>(part));
      pbump(static_cast<int>(part));
      done += part;
    }
    return size;
  }

  int sync() override { return writeHeld(true) ? 0 : -1; }

 private:
  // Writes what is held. Unless the stream is being flushed, the start of a character that the
  // next bytes complete is kept back, so that a console shows it whole. Once a write fails,
  // none is tried again.
  bool writeHeld(bool flushing) {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    std::size_t kept = 0;
    if (showsCharacters_ && !flushing) {
      kept = unfinishedCharacterTail(std::string_view(pbase(), size));
    }
    if (!failed_ && size > kept && !writeOutput(pbase(), size - kept)) failed_ = true;
    traits_type::move(held_, pbase() + (size - kept), kept);
    setp(held_, held_ + sizeof(held_));
    pbump(static_cast<int>(kept));
    return !failed_;
  }

  // Output longer than this between two flushes is written in parts, the same bytes.
  char held_[1 << 16];
  bool failed_ = false;
  const bool showsCharacters_;
};

}  // namespace

std::streambuf& consoleInput() {
  if (std::streambuf* const console = consoleLineInput(); console != nullptr) return *console;
  static TypedInput input;
  return input;
}

std::streambuf& consoleOutput() {
  static HeldOutput output;
  return output;
}

std::uint64_t availableMemoryBytes() {
  return cappedToAddressSpace(roomLeftForBudget(systemMemoryRoom()));
}
