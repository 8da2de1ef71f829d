#include "console/report.h"

#include <algorithm>
#include <cstddef>
#include <iomanip>
#include <streambuf>

#include "holdings/console_line.h"

namespace {

constexpr std::size_t kLabelWidth = 30;
constexpr std::size_t kValueWidth = 25;

// Keeps what a stream writes in a fixed array, to be measured before it is written: the longest
// number of the report, a double of about 1.8e308 with two decimals, takes some 312 bytes.
class NumberText : public std::streambuf {
 public:
  NumberText() { setp(bytes_, bytes_ + sizeof(bytes_)); }
  std::string_view text() const {
    return std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  }

 private:
  char bytes_[400];
};

// Writes `count` blanks.
void writeBlanks(std::ostream& output, std::size_t count) {
  constexpr std::string_view kBlanks = "                                ";
  for (std::size_t left = count; left > 0;) {
    const std::size_t part = std::min(left, kBlanks.size());
    output.write(kBlanks.data(), static_cast<std::streamsize>(part));
    left -= part;
  }
}

// Writes one report line: `label` left-justified, `value` right-justified, each padded with
// blanks to its width. The padding is written here rather than by the stream's field width, for
// which some standard libraries build a string of blanks: a report line never needs memory.
void writeReportLine(std::ostream& output, std::string_view label, std::string_view value) {
  output.write(label.data(), static_cast<std::streamsize>(label.size()));
  writeBlanks(output, kLabelWidth - std::min(label.size(), kLabelWidth));
  writeBlanks(output, kValueWidth - std::min(value.size(), kValueWidth));
  output.write(value.data(), static_cast<std::streamsize>(value.size()));
  endConsoleLine(output);
}

// writeReportLine for a number, written as `output` writes it: in its locale and notation.
template <typename Number>
void writeReportLine(std::ostream& output, std::string_view label, Number value) {
  NumberText number;
  std::ostream text(&number);
  text.imbue(output.getloc());
  text.flags(output.flags());
  text.precision(output.precision());
  text << value;
  writeReportLine(output, label, number.text());
}

}  // namespace

void writeHoldingReport(std::ostream& output, std::string_view companyName, std::int32_t shareCount,
                        double sharePrice) {
  output << std::fixed << std::setprecision(2);
  writeReportLine(output, "Company Name:", companyName);
  writeReportLine(output, "Number of Shares:", shareCount);
  writeReportLine(output, "Current Price (per share):", sharePrice);
  writeReportLine(output, "Current Value:", static_cast<double>(shareCount) * sharePrice);
}
