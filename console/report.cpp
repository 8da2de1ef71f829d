#include "console/report.h"

#include <charconv>
#include <cstddef>
#include <iomanip>
#include <ios>

#include "holdings/console_line.h"

namespace {

constexpr int kLabelWidth = 30;
constexpr int kValueWidth = 25;

// Writes one report line: `label` left-justified in its field and `value` right-justified in its
// own, as the stream pads them.
template <typename Value>
void writeReportLine(std::ostream& output, std::string_view label, const Value& value) {
  output << std::left << std::setw(kLabelWidth) << label << std::right << std::setw(kValueWidth)
         << value;
  endConsoleLine(output);
}

}  // namespace

void writeHoldingReport(std::ostream& output, std::string_view companyName, std::int32_t shareCount,
                        double sharePrice) {
  output << std::fixed << std::setprecision(2);
  writeReportLine(output, "Company Name:", companyName);
  // The share count goes in as its digits: libc++ takes memory to put an integer in a field, and
  // the report has no line of its own for a refusal.
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof(digits), shareCount).ptr;
  writeReportLine(output, "Number of Shares:",
                  std::string_view(digits, static_cast<std::size_t>(end - digits)));
  writeReportLine(output, "Current Price (per share):", sharePrice);
  writeReportLine(output, "Current Value:", static_cast<double>(shareCount) * sharePrice);
}
