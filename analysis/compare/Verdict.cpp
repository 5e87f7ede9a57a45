#include "compare/ComparisonResult.h"

namespace velmaris {

Verdict VerdictOf(const ComparisonResult& comparison) {
  // A file that could not be read to its end was not compared, whatever was found before; a
  // frame that could not be decoded leaves standing a sample found different before it.
  const auto failed = [&comparison](int n) { return !comparison.readError(n).empty(); };
  const auto decoding = [&comparison](int n) { return comparison.readErrorKind(n) == "decoding"; };
  if (failed(1) || failed(2)) {
    const bool onlyDecoding = (!failed(1) || decoding(1)) && (!failed(2) || decoding(2));
    const std::optional<std::int64_t>& first = comparison.firstDifferenceFrame;
    // The first difference in the copy's frames lies where the alignment puts the master's.
    const auto before = [&](int n) {
      const std::int64_t frame = n == 1 ? *first : *first + comparison.startFrame(2) - comparison.startFrame(1);
      return !failed(n) || (comparison.failedFrame(n) && frame < *comparison.failedFrame(n));
    };
    return onlyDecoding && first && before(1) && before(2) ? Verdict::Different : Verdict::NotCompared;
  }
  if (comparison.mismatches > 0 || comparison.trailingNonZero > 0) return Verdict::Different;
  if (comparison.unmatchedLeading(1) > 0 || comparison.unmatchedLeading(2) > 0) return Verdict::Different;
  // Sample data left unread may hold the difference that was not found.
  if (comparison.unreadData(1) || comparison.unreadData(2)) return Verdict::NotCompared;
  const bool anyFrameCompared = comparison.samplesCompared > 0 || comparison.firstFramesCompared;
  // Two files read to their end and silent throughout hold the same: nothing.
  const bool bothSilent = comparison.silentToEnd(1) && comparison.silentToEnd(2);
  return anyFrameCompared || bothSilent ? Verdict::Identical : Verdict::NotCompared;
}

}  // namespace velmaris
