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
#include <optional>
#include <string>
#include <string_view>

namespace mql {

// `value` with exactly `decimals` decimals (0 to 9; 0 writes no point).
std::string format_decimal(double value, int decimals);

// The one way decimals written by programs (a session's
// header) are read, whatever the process locale: an optional minus, digits
// with at most one point and a digit on some side, and with `exponent` an "e"
// or "E" with an optional sign and digits. Nothing else: no blanks, no plus in
// front, no grouping, no "inf" or "nan". The nearest double (correctly
// rounded); nullopt for any other text and for a value too large or too small
// for a double.
std::optional<double> read_decimal(std::string_view text, bool exponent = false);

} // namespace mql
