#pragma once

// Limits that let a pair which differs pass: the largest difference in steps (or, for float, as
// a value of full scale), and the residual's peak and RMS in dBFS. Every limit given must hold,
// in the compared part, the overhang and the lead-in alike.

#include <optional>
#include <string>
#include <vector>

#include "compare/ResidualLevels.h"

namespace velmaris::cli {

struct ToleranceLimits {
  std::optional<double> largestDifference;
  std::optional<double> peakDbfs;
  std::optional<double> rmsDbfs;

  bool Any() const { return largestDifference || peakDbfs || rmsDbfs; }
};

// One limit against its figure; the figure is nothing where the residual has no level (silence).
struct LimitCheck {
  std::optional<double> value;
  double limit = 0;
  bool held = true;
};

struct ToleranceCheck {
  bool held = true;
  std::optional<LimitCheck> largestDifference;
  std::optional<LimitCheck> peakDbfs;
  std::optional<LimitCheck> rmsDbfs;
  bool floatSamples = false;  // the largest difference is a value, not steps
};

// A level in dB with two decimals and "." as the separator: "-90.31".
std::string Decibels(double value);

ToleranceCheck CheckTolerance(const ToleranceLimits& limits, const ResidualFigures& figures, bool floatSamples);

// "Within tolerance: largest difference 1 step (limit 1), residual peak -90.31 dBFS (limit -90.00)",
// or the limits broken after "Not within tolerance: ".
std::string ToleranceLine(const ToleranceCheck& check);

}  // namespace velmaris::cli
