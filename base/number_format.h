#pragma once
// The one way figures are written as text: the report table, the PDF, the
// graphs and the CSV log all use it, so the same value reads the same
// everywhere, whatever locale the process runs under.
//
// Rules (the same for every caller):
// - the decimal separator is always ".", there is no grouping;
// - the decimal value of the binary number is rounded correctly to the given
//   number of decimals; an exact tie of the binary value (such as -23.25 to one
//   decimal) goes to the even last digit: -23.25 gives "-23.2", -23.35 (stored
//   as -23.350000000000001) gives "-23.4", 0.125 to two decimals gives "0.12";
// - a figure that rounds to zero is written without a sign: -0.0 and -0.04
//   give "0.0" at one decimal;
// - NaN and infinities give an empty text; each caller writes its own mark.
#include <string>

namespace mql {

// `value` with exactly `decimals` decimals (0 to 9; 0 writes no point).
std::string format_decimal(double value, int decimals);

} // namespace mql
