/*
 * Turns the chosen set of changes into the findings to report, in the order of ChangeKind. The
 * count supplies each share and the model the parameters, which are converted to the units a
 * finding shows.
 */
#include "diagnosis/FindingList.h"

#include <algorithm>
#include <cmath>

namespace velmaris {

const char* FindingName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Offset: return "offset";
    case ChangeKind::ChannelsSwapped: return "channels_swapped";
    case ChangeKind::PolarityInverted: return "polarity_inverted";
    case ChangeKind::Gain: return "gain";
    case ChangeKind::DcOffset: return "dc_offset";
    case ChangeKind::BitsReduced: return "bits_reduced";
    case ChangeKind::ByteSwapped: return "byte_swapped";
    case ChangeKind::LsbOnly: return "lsb_only";
    case ChangeKind::Truncated: return "truncated";
  }
  // Reached only by a value outside the enum, so that callers still get a string.
  return "offset";
}

std::vector<Finding> ListFindings(ChangeSet chosen, const CombinationCount& count, const ChangeModel& model,
                                  std::int64_t base, std::int64_t offset, const WatchedFiles& files) {
  std::vector<Finding> findings;
  const ChangeParams& params = model.Params();
  const std::int64_t explained = count.Explained(chosen);
  for (int k = 0; k < kChangeKinds; ++k) {
    const auto kind = static_cast<ChangeKind>(k);
    // Frames paired one for one are no change, though the alignment paired them otherwise.
    if (!Has(chosen, kind) || (kind == ChangeKind::Offset && offset == 0)) continue;
    Finding finding;
    finding.kind = kind;
    // If the whole set explains 1000 samples of a base of 1000 and 400 without this kind, its
    // share is 0.6. The shares need not add up to 1. The base must not be 0.
    finding.share =
        static_cast<double>(explained - count.Explained(chosen & ~Bit(kind))) / static_cast<double>(base);
    switch (kind) {
      case ChangeKind::Offset:
        finding.offsetFrames = offset;
        // An offset of -20 means that the copy lacks the master's first 20 frames; the other field
        // is then 0.
        finding.missingStartFrames = std::max<std::int64_t>(-offset, 0);
        finding.extraStartFrames = std::max<std::int64_t>(offset, 0);
        break;
      case ChangeKind::ChannelsSwapped: finding.channels = {params.swapped[0] + 1, params.swapped[1] + 1}; break;
      case ChangeKind::PolarityInverted:
        for (std::size_t ch = 0; ch < params.inverted.size(); ++ch) {
          if (params.inverted[ch]) finding.channels.push_back(static_cast<int>(ch) + 1);
        }
        break;
      // Rounds to hundredths: a gain of 0.5 gives -602.06, then -602, then -6.02 dB.
      case ChangeKind::Gain: finding.gainDb = std::round(2000 * std::log10(params.gain)) / 100; break;
      case ChangeKind::DcOffset: finding.dcValue = model.IsFloat() ? params.dc : std::round(params.dc); break;
      // A 24-bit container with 8 cleared bits leaves 16.
      case ChangeKind::BitsReduced: finding.bits = model.ContainerBits() - params.clearedBits; break;
      // With 1000 master frames, 950 copy frames and offset -20, this is 1000 - 970 = 30.
      case ChangeKind::Truncated: finding.missingFrames = files.frames(1) - (files.frames(2) - offset); break;
      case ChangeKind::ByteSwapped:
      case ChangeKind::LsbOnly: break;
    }
    findings.push_back(std::move(finding));
  }
  return findings;
}

}  // namespace velmaris
