#include "console/report.h"

#include <cassert>
#include <charconv>
#include <cstddef>
#include <iomanip>
#include <ios>
#include <string_view>
#include <system_error>

#include "holdings/console_line.h"

namespace {

constexpr int kLabelWidth = 30;
constexpr int kValueWidth = 25;

// libc++ pads a field with a string of its blanks, which takes memory once they are more than its
// strings hold in place (22 on 64-bit systems); the report has no line of its own for a refusal.
// A label or a price never needs more: a price has at least four characters.
constexpr std::size_t kMostPadding = 22;

// Writes `value` right-justified in its field, as the stream pads it. A value short enough to need
// more than kMostPadding blanks has them in two fields, an empty one and its own.
void putValue(std::ostream& output, std::string_view value) {
  constexpr int kFirst = kValueWidth / 2;
  if (value.size() + kMostPadding < static_cast<std::size_t>(kValueWidth)) {
    output << std::setw(kFirst) << "" << std::right << std::setw(kValueWidth - kFirst) << value;
  } else {
    output << std::right << std::setw(kValueWidth) << value;
  }
}

// Writes `value` right-justified in its field, in fixed-point notation with two decimals. The
// digits are put together in the frame: a stream that formats a double itself may take memory for
// a long one (libc++ asks the C library's allocator for a form of 30 characters or more), and
// losing it would lose the report. The longest, the most negative double, takes 313 bytes.
void putValue(std::ostream& output, double value) {
  char digits[320];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 2);
  assert(written.ec == std::errc{});
  putValue(output, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

// Writes one report line: `label` left-justified in its field and `value` right-justified in its
// own, as the stream pads them.
template <typename Value>
void writeReportLine(std::ostream& output, std::string_view label, const Value& value) {
  output << std::left << std::setw(kLabelWidth) << label;
  putValue(output, value);
  endConsoleLine(output);
}

}  // namespace

void writeHoldingReport(std::ostream& output, std::string_view companyName, std::int32_t shareCount,
                        double sharePrice) {
  output << std::fixed << std::setprecision(2);
  writeReportLine(output, "Company Name:", companyName);
  // The share count goes in as its digits, whose length putValue needs.
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof(digits), shareCount).ptr;
  writeReportLine(output, "Number of Shares:",
                  std::string_view(digits, static_cast<std::size_t>(end - digits)));
  writeReportLine(output, "Current Price (per share):", sharePrice);
  writeReportLine(output, "Current Value:", static_cast<double>(shareCount) * sharePrice);
}
