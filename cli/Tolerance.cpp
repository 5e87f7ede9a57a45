#include "Tolerance.h"

#include <algorithm>
#include <cmath>

#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

// Every residual of the pair: the compared part, the overhang and the lead-in.
std::vector<const ResidualLevel*> Levels(const ResidualFigures& figures) {
  std::vector<const ResidualLevel*> levels{&figures.all};
  if (figures.overhang) levels.push_back(&*figures.overhang);
  if (figures.leadIn) levels.push_back(&*figures.leadIn);
  return levels;
}

// The largest of the figures; a level that is no number breaks any limit.
struct Largest {
  std::optional<double> value;
  bool nonFinite = false;
  void Add(std::optional<double> figure) {
    if (figure) value = value ? std::max(*value, *figure) : *figure;
  }
};

LimitCheck Check(const Largest& largest, double limit) {
  return {largest.value, limit, !largest.nonFinite && (!largest.value || *largest.value <= limit)};
}

}  // namespace

std::string Decibels(double value) { return FixedText(value, 2); }

namespace {

std::string StepsText(double value, bool floatSamples) {
  if (floatSamples) return ShortestText(value);
  const std::string text = ShortestText(value);
  return text + (value == 1 ? " step" : " steps");
}

}  // namespace

ToleranceCheck CheckTolerance(const ToleranceLimits& limits, const ResidualFigures& figures, bool floatSamples) {
  ToleranceCheck check;
  check.floatSamples = floatSamples;
  Largest steps, peak, rms;
  for (const ResidualLevel* level : Levels(figures)) {
    for (Largest* largest : {&steps, &peak, &rms}) largest->nonFinite = largest->nonFinite || level->nonFinite;
    // Integers in whole steps, as the largest difference counts them: a pair compared by value
    // has its peak in steps of the coarser format, which a finer copy may differ by a part of.
    if (!level->Silent() && !level->nonFinite) steps.Add(floatSamples ? level->peak : std::ceil(level->peak));
    peak.Add(level->PeakDbfs(figures.fullScale));
    rms.Add(level->RmsDbfs(figures.fullScale));
  }
  if (limits.largestDifference) check.largestDifference = Check(steps, *limits.largestDifference);
  if (limits.peakDbfs) check.peakDbfs = Check(peak, *limits.peakDbfs);
  if (limits.rmsDbfs) check.rmsDbfs = Check(rms, *limits.rmsDbfs);
  for (const auto* limit : {&check.largestDifference, &check.peakDbfs, &check.rmsDbfs}) {
    if (*limit && !(*limit)->held) check.held = false;
  }
  return check;
}

std::string ToleranceLine(const ToleranceCheck& check) {
  std::vector<std::string> parts;
  const auto add = [&](const std::optional<LimitCheck>& limit, const std::string& name, bool decibels) {
    if (!limit || (!check.held && limit->held)) return;
    const auto shown = [&](double v) {
      return decibels ? Decibels(v) + " dBFS" : StepsText(v, check.floatSamples);
    };
    const std::string value = limit->value ? shown(*limit->value) : decibels ? std::string("none") : shown(0);
    const std::string limitText = decibels ? Decibels(limit->limit) : ShortestText(limit->limit);
    parts.push_back(name + " " + value + " (limit " + limitText + ")");
  };
  add(check.largestDifference, "largest difference", false);
  add(check.peakDbfs, "residual peak", true);
  add(check.rmsDbfs, "residual RMS", true);
  std::string line = check.held ? "Within tolerance: " : "Not within tolerance: ";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
  return line;
}

}  // namespace velmaris::cli
