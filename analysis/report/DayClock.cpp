/*
 * Gives the local time of day from a steady clock and measures the span between two such readings.
 * The wall clock is read when a default DayClock is built; each later reading adds the steady time
 * passed since that anchor.
 */
#include "report/DayClock.h"

#include <cmath>
#include <ctime>

namespace velmaris {

double LocalSecondsOfDay(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t whole = system_clock::to_time_t(when);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &whole);
#else
  localtime_r(&whole, &local);
#endif
  double fraction = duration<double>(when - system_clock::from_time_t(whole)).count();
  // to_time_t may round instead of truncating.
  if (fraction < 0 || fraction >= 1) fraction = 0;
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction;
}

DayClock::DayClock()
    : anchor_(Steady::now()), anchorSecondsOfDay_(LocalSecondsOfDay(std::chrono::system_clock::now())) {}

DayClock::DayClock(Steady::time_point anchor, double anchorSecondsOfDay)
    : anchor_(anchor), anchorSecondsOfDay_(anchorSecondsOfDay) {}

float DayClock::SecondsSinceMidnightAt(Steady::time_point now) const {
  const double seconds = anchorSecondsOfDay_ + std::chrono::duration<double>(now - anchor_).count();
  double ofDay = std::fmod(seconds, double{kSecondsPerDay});
  // fmod keeps the sign of its input, so a reading 10 s before midnight's 0 gives -10 and becomes
  // 86390.
  if (ofDay < 0) ofDay += kSecondsPerDay;
  const auto reading = static_cast<float>(ofDay);
  // The last instant of a day may round up to the next midnight.
  return reading < kSecondsPerDay ? reading : 0.0f;
}

float ElapsedSeconds(float start, float end) {
  const float elapsed = end - start;
  if (elapsed >= 0) return elapsed;
  // From 86390 to 5 the drop is 86385, more than 43200, so the result is -86385 + 86400 = 15 s.
  if (elapsed < -kSecondsPerDay / 2) return elapsed + kSecondsPerDay;
  return 0.0f;
}

}  // namespace velmaris
