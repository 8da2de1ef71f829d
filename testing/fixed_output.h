#ifndef TESTING_FIXED_OUTPUT_H_
#define TESTING_FIXED_OUTPUT_H_

#include <cstddef>
#include <streambuf>
#include <string>

// A stream buffer that keeps what is written in room taken when it is made, so that writing to it
// takes nothing from a memory budget started afterwards. What does not fit is refused.
class FixedOutput : public std::streambuf {
 public:
  explicit FixedOutput(std::size_t room) : bytes_(room, '\0') {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
  }
  // What has been written so far.
  std::string written() const { return std::string(pbase(), pptr()); }

 private:
  std::string bytes_;
};

#endif  // TESTING_FIXED_OUTPUT_H_
