/*
 * Reads the text typed in a clip field as a double and writes a double back as plain decimal text
 * for the encoder's command line. ReadNumber strips every blank, tab and line feed first. It then
 * reads either an &H or &O integer, or the longest decimal prefix rewritten in a form
 * std::from_chars takes. WriteNumber formats with std::to_chars in scientific form and then moves
 * the point by the exponent. charconv ignores the locale, so both directions are
 * locale-independent.
 */
#include "encoder/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorelda {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text with every skipped character taken out.
std::string Squeeze(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!IsSkipped(c)) out.push_back(c);
  }
  return out;
}

// Reads digits of the radix from pos up to the first character that is not one; none gives 0. In
// octal, 8 and 9 stop it, so "&O19" reads 1. Summing in a double cannot overflow an integer but
// loses exactness past 2^53.
double ReadRadixInteger(const std::string& s, size_t pos, int radix) {
  double value = 0;
  for (; pos < s.size(); ++pos) {
    char c = s[pos];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    value = value * radix + digit;
  }
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ReadNumber(std::string_view text) {
  const std::string s = Squeeze(text);

  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'H' || s[1] == 'h') return ReadRadixInteger(s, 2, 16);
    if (s[1] == 'O' || s[1] == 'o') return ReadRadixInteger(s, 2, 8);
    // An & followed by anything else reads 0. A lone "&" falls through and also reads 0, since it
    // has no digits.
    return 0;
  }

  // Collect the longest prefix that forms a number, in a normal form that
  // from_chars accepts (no leading '+', exponent letter 'e').
  std::string num;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    num.push_back(s[i++]);
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    size_t mark = num.size();
    num.push_back('.');
    ++i;
    size_t fraction = 0;
    while (i < s.size() && IsDigit(s[i])) {
      num.push_back(s[i++]);
      ++fraction;
    }
    digits += fraction;
    // A period with no digits after it is dropped, so "5." is collected as "5".
    if (fraction == 0) num.resize(mark);
  }
  // This counts integer and fraction digits together, so "-", "." and "-." all read 0.
  if (digits == 0) return 0;
  // D is taken as an exponent letter and written as 'e'. A letter without digits is left out: "3e"
  // reads 3 and "1d2" reads 100.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent.push_back(s[j++]);
    size_t expDigits = 0;
    while (j < s.size() && IsDigit(s[j])) {
      exponent.push_back(s[j++]);
      ++expDigits;
    }
    if (expDigits > 0) num += exponent;
  }

  double value = 0;
  auto res = std::from_chars(num.data(), num.data() + num.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone here: tell overflow from underflow
    // by the sign of the exponent.
    size_t e = num.find('e');
    bool tiny = e != std::string::npos && e + 1 < num.size() && num[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  // num never carries the sign. "-0" therefore reads -0.0, which WriteNumber writes as "0".
  return negative ? -value : value;
}

std::string WriteNumber(double value) {
  if (std::isnan(value)) return "0";
  if (std::isinf(value)) {
    // Infinity becomes ±DBL_MAX. It is written as "179769313486232" followed by 294 zeros.
    value = std::copysign(std::numeric_limits<double>::max(), value);
  }
  if (value == 0) return "0";

  // 15 significant digits in scientific form: d.dddddddddddddde+XX
  char buf[64];
  // Precision 14 gives one digit before the point and 14 after it: 15 significant digits.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);

  std::string out;
  size_t pos = 0;
  if (sci[0] == '-') {
    out.push_back('-');
    pos = 1;
  }
  size_t e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  std::string digits;
  for (size_t k = pos; k < e; ++k) {
    if (sci[k] != '.') digits.push_back(sci[k]);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // Place the decimal point: the first digit has weight 10^exponent.
  const int count = static_cast<int>(digits.size());
  // Example 0.00125: the digits are "125" with exponent -3, giving "0." + "00" + "125". For 1500
  // the digits are "15" with exponent 3, giving "15" + "00". For 12.5 the digits are "125" with
  // exponent 1, giving "12.5".
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= count) {
    out += digits;
    out.append(static_cast<size_t>(exponent + 1 - count), '0');
  } else {
    out += digits.substr(0, exponent + 1);
    out.push_back('.');
    out += digits.substr(exponent + 1);
  }
  return out;
}

}  // namespace vorelda
