/*
 * Tests pin how ReadNumber turns text into a double and how WriteNumber turns a double back into
 * text. ReadNumber takes the leading number and ignores what follows. It skips whitespace between
 * digits, accepts D as well as E for the exponent, reads &H and &O prefixes as hex and octal, and
 * gives 0 when nothing is readable. WriteNumber keeps at most 15 significant digits, uses a period
 * and never an exponent, so its output reads back to the same value.
 */
#include "encoder/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorelda {
namespace {

struct ReadCase {
  const char* text;
  double value;
};

// Each text gives the value of its longest readable prefix. "1\t0\n0" reads 100 because whitespace
// between digits is skipped. "1,5" stops at the comma and reads 1. "&o8" reads 0 because 8 is no
// octal digit. "1e" reads 1 because the exponent has no digits.
TEST(ReadNumber, ReadsAsTheClipFieldsDo) {
  const ReadCase cases[] = {
      {"1", 1},          {"60", 60},        {"2.5", 2.5},     {"1 0", 10},
      {"1\t0\n0", 100},  {"12abc", 12},     {"", 0},          {"abc", 0},
      {"   ", 0},        {"-5", -5},        {"+7", 7},        {"0", 0},
      {"1.5e2", 150},    {"1D3", 1000},     {"2d-1", 0.2},    {"1e", 1},
      {"3.", 3},         {".5", 0.5},       {"-.25x", -0.25}, {"&H1F", 31},
      {"&hff", 255},     {"&O17", 15},      {"&o8", 0},       {"&HFFz", 255},
      {"1,5", 1},        {"1.2.3", 1.2},    {"- 3", -3},      {"1e+2", 100},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << "text: \"" << c.text << "\"";
  }
}

// Overflow gives an infinity of the text's sign, and underflow gives 0. A run of 300 nines is a
// long digit string, not an overflow, and reads close to 1e300.
TEST(ReadNumber, OutOfRangeValues) {
  EXPECT_TRUE(std::isinf(ReadNumber("1e400")));
  EXPECT_GT(ReadNumber("1e400"), 0);
  EXPECT_TRUE(std::isinf(ReadNumber("-1e400")));
  EXPECT_LT(ReadNumber("-1e400"), 0);
  EXPECT_EQ(ReadNumber("1e-400"), 0);
  std::string big(300, '9');
  EXPECT_TRUE(std::isfinite(ReadNumber(big)));
  EXPECT_NEAR(ReadNumber(big) / 1e300, 1.0, 1e-12);
}

struct WriteCase {
  double value;
  const char* text;
};

// Digits past the 15th are rounded. For example, 123456789012345678 becomes 123456789012346 and is
// then padded with zeros to its full width, and 1/3 prints fifteen 3s.
TEST(WriteNumber, ShortestPeriodFormWithoutExponent) {
  const WriteCase cases[] = {
      {1, "1"},
      {61, "61"},
      {1.5, "1.5"},
      {0.1 + 60, "60.1"},
      {0, "0"},
      {-0.0, "0"},
      {-2.5, "-2.5"},
      {12.5, "12.5"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345678.0, "123456789012346000"},
      {1e15, "1000000000000000"},
      {1e-5, "0.00001"},
      {1.25e-7, "0.000000125"},
      {99999999999999.99, "100000000000000"},  // rounded at the 15th digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteNumber(c.value), c.text) << "value: " << c.value;
  }
}

// Infinity is written as the largest finite double with all its integer digits: 309 digits
// beginning 179769313486232, and only digits. NaN is written as 0.
TEST(WriteNumber, NonFiniteValuesStayReadable) {
  const double inf = std::numeric_limits<double>::infinity();
  std::string big = WriteNumber(inf);
  EXPECT_EQ(big.substr(0, 15), "179769313486232");
  EXPECT_EQ(big.size(), 309u);
  EXPECT_EQ(big.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(WriteNumber(-inf)[0], '-');
  EXPECT_EQ(WriteNumber(std::nan("")), "0");
}

// Every value here fits in 15 significant digits, so WriteNumber's rounding loses nothing on the
// way back.
TEST(WriteNumber, RoundTripsThroughReadNumber) {
  const double values[] = {1, 0.5, 60.1, 1234.5678, 1e-3, 7e20, 3.14159265358979};
  for (double v : values) {
    EXPECT_DOUBLE_EQ(ReadNumber(WriteNumber(v)), v) << v;
  }
}

}  // namespace
}  // namespace vorelda
