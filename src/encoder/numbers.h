// Reading and writing the clip numbers (start second and length).
#pragma once

#include <string>
#include <string_view>

namespace vorelda {

// Reads a number the way the clip fields are read: blanks, tabs and line
// feeds anywhere are skipped; then sign, digits, an optional fraction after a
// period and an optional exponent (E or D) are taken as far as they go.
// "&H" and "&O" prefixes read hexadecimal and octal integers. A text with no
// number reads as 0. Values too large for a double read as infinity.
double ReadNumber(std::string_view text);

// Writes a number with at most 15 significant digits, no trailing zeros,
// a period as decimal separator and never an exponent, so the encoder reads
// back the same value whatever the locale. Infinity is written as the
// largest 15-digit number a double holds, NaN as 0.
std::string WriteNumber(double value);

}  // namespace vorelda
