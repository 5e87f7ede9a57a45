#include "compare/ComparisonResult.h"

namespace velmaris {

Verdict VerdictOf(const ComparisonResult& comparison) {
  // A file that could not be read to its end was not compared, whatever was found before.
  if (!comparison.readError(1).empty() || !comparison.readError(2).empty()) return Verdict::NotCompared;
  if (comparison.mismatches > 0 || comparison.trailingNonZero > 0) return Verdict::Different;
  if (comparison.unmatchedLeading(1) > 0 || comparison.unmatchedLeading(2) > 0) return Verdict::Different;
  // Sample data left unread may hold the difference that was not found.
  if (comparison.unreadData(1) || comparison.unreadData(2)) return Verdict::NotCompared;
  const bool anyFrameCompared = comparison.samplesCompared > 0 || comparison.firstFramesCompared;
  return anyFrameCompared ? Verdict::Identical : Verdict::NotCompared;
}

}  // namespace velmaris
