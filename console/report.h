#ifndef CONSOLE_REPORT_H_
#define CONSOLE_REPORT_H_

#include <cstdint>
#include <ostream>
#include <string_view>

// Writes the four-line holding report to `output`: company name, number of shares, price per
// share and current value (shares times price, computed in double precision and rounded only when
// written). Each line is its label left-justified in 30 columns and its value right-justified in
// 25; a longer label or value is written whole. Prices and the value are written in fixed-point
// notation with two decimals, and `output` is left in that notation.
void writeHoldingReport(std::ostream& output, std::string_view companyName, std::int32_t shareCount,
                        double sharePrice);

#endif  // CONSOLE_REPORT_H_
