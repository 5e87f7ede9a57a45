#include <gtest/gtest.h>

#include <string>

#include "report/ReportText.h"

namespace velmaris {
namespace {

// Leaves digits in the stack memory that the next call's locals will occupy, so that a
// conversion reading past the end of its text buffer picks them up instead of a lucky zero.
[[gnu::noinline]] void LeaveDigitsOnTheStack() {
  volatile char junk[16384];
  for (auto& c : junk) c = '7';
}

struct StackCase {
  double value;
  Pattern pattern;
  const char* text;
};

// A conversion that read past the end of its text buffer would pick these digits up.
TEST(FormatValueStack, IgnoresWhatTheStackHeldBefore) {
  // clang-format off
  const StackCase cases[] = {
      {1.0, Pattern::Percent, "100.000%"},
      {100.0, Pattern::Megabytes, "100."},
      {2.0, Pattern::Seconds, "02.00"},
      {3.0, Pattern::Minutes, "03:"},
      {0.25, Pattern::ElapsedTime, " 0.25"},
  };
  // clang-format on
  for (const StackCase& c : cases) {
    LeaveDigitsOnTheStack();
    const std::string text = FormatValue(c.value, c.pattern, ".");
    EXPECT_EQ(text.substr(0, 40), c.text) << "length " << text.size();
  }
}

}  // namespace
}  // namespace velmaris
