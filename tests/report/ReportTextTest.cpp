/*
 * Pins down the exact text that numbers and lines take in the report. A table sends doubles
 * through FormatValue with a point and with a comma, and single tests add float input, a separator
 * of two bytes and values that are not finite. FixedText and IntToText are checked next to it
 * because they follow rules of their own, above all in rounding and in the sign of a tiny negative
 * value. The last test follows AppendLine as it builds up the fake host's report.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "report/ReportText.h"
#include "support/FakeHost.h"

namespace velmaris {
namespace {

struct FormatCase {
  double value;
  Pattern pattern;
  const char* point;  // rendering with "." as separator
  const char* comma;  // rendering with ","
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the struct's namespace. Without it a failing row would be shown as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.value << " as \"" << c.point << '"'; }

class FormatValueTest : public ::testing::TestWithParam<FormatCase> {};

// Both renderings come from the same value and pattern, so a row also shows that the separator
// changes nothing but itself.
TEST_P(FormatValueTest, RendersWithEitherSeparator) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatValue(c.value, c.pattern, "."), c.point);
  EXPECT_EQ(FormatValue(c.value, c.pattern, ","), c.comma);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatValueTest,
    // clang-format off
    ::testing::Values(
        // "#.##": no padding, separator always written, trailing zeros dropped.
        FormatCase{4.76837158203125, Pattern::Megabytes, "4.77", "4,77"},
        FormatCase{1.5, Pattern::Megabytes, "1.5", "1,5"},
        FormatCase{10.0, Pattern::Megabytes, "10.", "10,"},
        FormatCase{0.5, Pattern::Megabytes, ".5", ",5"},
        FormatCase{0.004, Pattern::Megabytes, ".", ","},
        FormatCase{0.0, Pattern::Megabytes, ".", ","},
        FormatCase{0.005, Pattern::Megabytes, ".01", ",01"},
        FormatCase{1.255, Pattern::Megabytes, "1.26", "1,26"},
        FormatCase{4095.999, Pattern::Megabytes, "4096.", "4096,"},
        FormatCase{1234567.0, Pattern::Megabytes, "1234567.", "1234567,"},
        // "00:": whole minutes, at least two digits, never cut.
        FormatCase{0.0, Pattern::Minutes, "00:", "00:"},
        FormatCase{5.0, Pattern::Minutes, "05:", "05:"},
        FormatCase{123.0, Pattern::Minutes, "123:", "123:"},
        // "00.00"
        FormatCase{0.0, Pattern::Seconds, "00.00", "00,00"},
        FormatCase{7.5, Pattern::Seconds, "07.50", "07,50"},
        FormatCase{7.125, Pattern::Seconds, "07.13", "07,13"},
        FormatCase{59.996, Pattern::Seconds, "60.00", "60,00"},
        FormatCase{0.004, Pattern::Seconds, "00.00", "00,00"},
        // "0.000%": times 100 as a decimal shift.
        FormatCase{0.0, Pattern::Percent, "0.000%", "0,000%"},
        FormatCase{0.0625, Pattern::Percent, "6.250%", "6,250%"},
        FormatCase{1.0, Pattern::Percent, "100.000%", "100,000%"},
        FormatCase{0.0009765625, Pattern::Percent, "0.098%", "0,098%"},
        FormatCase{0.000004, Pattern::Percent, "0.000%", "0,000%"},
        FormatCase{0.071875, Pattern::Percent, "7.188%", "7,188%"},
        FormatCase{0.000005, Pattern::Percent, "0.001%", "0,001%"},
        // " 0.00" with a double value.
        FormatCase{0.0, Pattern::ElapsedTime, " 0.00", " 0,00"},
        FormatCase{1.5, Pattern::ElapsedTime, " 1.50", " 1,50"},
        FormatCase{75.25, Pattern::ElapsedTime, " 75.25", " 75,25"},
        FormatCase{0.0078125, Pattern::ElapsedTime, " 0.01", " 0,01"},
        FormatCase{100.0, Pattern::ElapsedTime, " 100.00", " 100,00"},
        FormatCase{99.995, Pattern::ElapsedTime, " 100.00", " 100,00"},
        // Negative values: the sign stands at the digits; a value rounding to zero has none.
        FormatCase{-7.125, Pattern::Seconds, "-07.13", "-07,13"},
        FormatCase{-0.5, Pattern::Megabytes, "-.5", "-,5"},
        FormatCase{-0.001, Pattern::ElapsedTime, " 0.00", " 0,00"},
        FormatCase{-0.0, Pattern::Megabytes, ".", ","},
        FormatCase{-1.5, Pattern::ElapsedTime, " -1.50", " -1,50"},
        FormatCase{-0.0625, Pattern::Percent, "-6.250%", "-6,250%"},
        FormatCase{-2.0, Pattern::Minutes, "-02:", "-02:"}));
// clang-format on

TEST(FormatValue, SinglePrecisionValueRoundsByItsOwnShortestForm) {
  // As a double, 2.675f is 2.67499995..., which would round down.
  EXPECT_EQ(FormatValue(2.675f, Pattern::ElapsedTime, "."), " 2.68");
  // 1.5 and 2^-7 are exact in single precision, so they read the same as the doubles in the table.
  EXPECT_EQ(FormatValue(1.5f, Pattern::ElapsedTime, ","), " 1,50");
  EXPECT_EQ(FormatValue(0.0078125f, Pattern::ElapsedTime, "."), " 0.01");
}

TEST(FormatValue, SeparatorMayBeLongerThanOneByte) {
  // The two bytes are the UTF-8 form of one character. The expected text is split into two
  // literals because a hex escape takes in the hex digits that follow it: written in one piece,
  // the 50 would become part of the escape.
  EXPECT_EQ(FormatValue(1.5, Pattern::Seconds, "\xD9\xAB"),
            "01\xD9\xAB"
            "50");
}

// Both inputs take the text that zero has in their pattern: the NaN becomes 0.000% and the
// infinity a lone separator.
TEST(FormatValue, NonFiniteInputNeverReachesTheTextAsSuch) {
  EXPECT_EQ(FormatValue(std::numeric_limits<double>::quiet_NaN(), Pattern::Percent, "."), "0.000%");
  EXPECT_EQ(FormatValue(std::numeric_limits<double>::infinity(), Pattern::Megabytes, "."), ".");
}

// The text is the whole conversion and nothing after it, however large the value.
TEST(FixedText, TwoDecimalsOrTheShortestFormForValuesTooLong) {
  // 1e62 is still written out, 63 digits and two decimals making 66 characters, while 1e200
  // switches to the shortest form. The sign of -0.004 stays although the digits are zero, where
  // FormatValue drops it.
  const std::pair<double, std::string> cases[] = {
      {-90.314, "-90.31"},
      {0, "0.00"},
      {-0.004, "-0.00"},
      {1000, "1000.00"},
      {1e62, "100000000000000003502199685943161173046080317798311825604870144.00"},
      {1e200, "1e+200"},
      {-1e308, "-1e+308"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FixedText(value, 2), text) << value;
  // 2.25 is an exact half and goes to the even digit, 2.2, unlike the halves in FormatValue, which
  // go away from zero.
  EXPECT_EQ(FixedText(2.25, 1), "2.2");
}

// The limits of 16 and 32 bits must come out with their sign and in full. The last value, 2^32,
// would turn into 0 if it were narrowed to 32 bits on the way.
TEST(IntToText, PlainDecimalAtTheExtremes) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int16_t>::min()), "-32768");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int16_t>::max()), "32767");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(IntToText(4294967296LL), "4294967296");
}

TEST(AppendLine, JoinsBoxTextPieceAndNewLine) {
  const std::string newLine = "\r\n";
  testing::FakeHost host;
  AppendLine(host, newLine, "first");
  EXPECT_EQ(host.report, "first\r\n");
  AppendLine(host, newLine, "");
  EXPECT_EQ(host.report, "first\r\n\r\n");
  // Text now stands behind the last line break. AppendLine puts its break after the line and none
  // before it, so the next line joins what is already there.
  host.report += "typed by the user";
  AppendLine(host, newLine, "Filename1: \t\tx");
  EXPECT_EQ(host.report, "first\r\n\r\ntyped by the userFilename1: \t\tx\r\n");
}

}  // namespace
}  // namespace velmaris
