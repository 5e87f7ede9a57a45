#pragma once

#include <chrono>

namespace velmaris {

constexpr float kSecondsPerDay = 86400.0f;

// The local time of day of `when`, in seconds since midnight, with its fraction.
double LocalSecondsOfDay(std::chrono::system_clock::time_point when);

// Seconds since local midnight, read from a steady clock that was anchored once to the wall
// clock. A wall clock stepped by NTP, or put back at the end of daylight saving time, then
// leaves the time a comparison takes alone.
class DayClock {
 public:
  using Steady = std::chrono::steady_clock;

  // Anchored to the wall clock now.
  DayClock();
  // Anchored at the time of day `anchorSecondsOfDay` when the steady clock read `anchor`.
  DayClock(Steady::time_point anchor, double anchorSecondsOfDay);

  float SecondsSinceMidnight() const { return SecondsSinceMidnightAt(Steady::now()); }
  float SecondsSinceMidnightAt(Steady::time_point now) const;

 private:
  Steady::time_point anchor_;
  double anchorSecondsOfDay_;
};

// The time between two readings of a clock that starts again from 0 at midnight. A drop of more
// than half a day is taken as a comparison across midnight; a smaller drop is a clock set back, and
// shows as 0.
float ElapsedSeconds(float start, float end);

}  // namespace velmaris
