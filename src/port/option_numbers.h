// The numbers of the programs' own "--name=N" options. They are written in
// decimal digits and nothing else: no sign, no blank, no base prefix, no
// exponent. strtol and strtod would take " 4", "+4", "0x10" (16) and "1e1"
// (10) as numbers; a user who typed them meant something else, and is told.
#pragma once

#include <optional>
#include <string_view>

namespace taviren::port {

// A whole number from min to max ("04" is 4), or nothing.
std::optional<long> whole_number(std::string_view text, long min, long max);

// A number with a fraction where wanted ("5", "2.5", ".5", "5."), above 0
// and at most max, or nothing.
std::optional<double> positive_decimal(std::string_view text, double max);

}  // namespace taviren::port
