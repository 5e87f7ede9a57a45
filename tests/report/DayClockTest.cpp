#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "report/DayClock.h"

namespace velmaris {
namespace {

using std::chrono::duration_cast;
using Steady = DayClock::Steady;

Steady::duration Seconds(double seconds) {
  return duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

TEST(DayClock, CountsOnFromItsAnchorAndStartsAgainAtMidnight) {
  struct Case {
    const char* name;
    double anchorSecondsOfDay;
    double later;  // seconds on the steady clock after the anchor
    float expected;
  };
  const Case cases[] = {
      {"at the anchor", 3600.25, 0, 3600.25f},
      {"a while later", 3600.25, 75.5, 3675.75f},
      {"across midnight", 86399.5, 1.0, 0.5f},
      {"a whole day later", 100, 86400, 100.0f},
      {"two days and a bit later", 86000, 2 * 86400 + 500, 100.0f},
  };
  const Steady::time_point anchor{};  // the steady clock's own epoch stands for "now"
  for (const Case& c : cases) {
    const DayClock clock(anchor, c.anchorSecondsOfDay);
    EXPECT_FLOAT_EQ(clock.SecondsSinceMidnightAt(anchor + Seconds(c.later)), c.expected) << c.name;
  }
}

TEST(DayClock, ANewClockReadsTheTimeOfDay) {
  // The anchor is the wall clock's time of day; the two readings lie a moment apart, which at
  // midnight may be on both sides of it.
  const double wall = LocalSecondsOfDay(std::chrono::system_clock::now());
  const float reading = DayClock().SecondsSinceMidnight();
  ASSERT_GE(reading, 0.0f);
  ASSERT_LT(reading, kSecondsPerDay);
  const double apart = std::abs(reading - wall);
  EXPECT_TRUE(apart < 1.0 || apart > kSecondsPerDay - 1.0) << reading << " against " << wall;
}

// Sets TZ for one test and puts the old value back.
class ZoneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void Zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(ZoneFixture, TimeOfDayIsLocal) {
  using std::chrono::system_clock;
  const auto epoch = system_clock::from_time_t(0);
  Zone("UTC");
  EXPECT_DOUBLE_EQ(LocalSecondsOfDay(epoch), 0);
  EXPECT_DOUBLE_EQ(LocalSecondsOfDay(epoch + std::chrono::milliseconds(86399250)), 86399.25);
  Zone("XST-5:30");  // five and a half hours east of UTC
  EXPECT_DOUBLE_EQ(LocalSecondsOfDay(epoch), 19800);
  Zone("XST+3");
  EXPECT_DOUBLE_EQ(LocalSecondsOfDay(epoch), 75600);
}

}  // namespace
}  // namespace velmaris
