#include <algorithm>
#include <cmath>

#include "diagnosis/EstimateWork.h"

namespace velmaris::estimate {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The most frequent value and how often it occurs.
std::pair<double, std::size_t> Mode(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  double best = 0;
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    if (j - i > bestCount) {
      bestCount = j - i;
      best = values[i];
    }
    i = j;
  }
  return {best, bestCount};
}

// The decimal with the fewest digits in [low, high], or their middle where the interval is too
// narrow for any: the value a person set, rather than one its rounding left.
double Simplest(double low, double high) {
  if (!(low <= high)) return (low + high) / 2;
  if (low <= 0 && high >= 0) return 0;
  for (int digits = -15; digits <= 17; ++digits) {
    const double step = std::pow(10.0, -digits);
    const double k = std::ceil(low / step);
    const double value = k * step;
    if (value >= low && value <= high) return value;
  }
  return (low + high) / 2;
}

// Where the most of the intervals overlap; a few samples that the change does not explain
// (damage, a second rounding) then leave the estimate where the rest put it. Nothing without
// intervals.
std::optional<std::pair<double, double>> DeepestOverlap(const std::vector<std::pair<double, double>>& intervals) {
  if (intervals.empty()) return std::nullopt;
  std::vector<std::pair<double, int>> edges;
  for (const auto& [low, high] : intervals) {
    edges.emplace_back(low, -1);  // openings sort before closings at the same place
    edges.emplace_back(high, 1);
  }
  std::sort(edges.begin(), edges.end());
  int depth = 0, deepest = 0;
  std::pair<double, double> best{0, 0};
  for (std::size_t i = 0; i < edges.size(); ++i) {
    depth -= edges[i].second;
    if (depth > deepest && i + 1 < edges.size()) {
      deepest = depth;
      best = {edges[i].first, edges[i + 1].first};
    }
  }
  return best;
}

}  // namespace velmaris::estimate
