#include "diagnosis/OffsetPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "compare/ComparisonResult.h"
#include "compare/FrameReader.h"
#include "core/SampleCodec.h"
#include "core/SampleValues.h"
#include "diagnosis/ChangeEstimate.h"
#include "diagnosis/ChangedOffsetSearch.h"
#include "diagnosis/Channels.h"
#include "diagnosis/CombinationCount.h"
#include "diagnosis/FindingList.h"
#include "diagnosis/ListingRule.h"

namespace velmaris {

using diagnosis::kLeastExplained;
using diagnosis::kMostUnexplained;
using diagnosis::SwappedChannel;
using diagnosis::WithOneStepTolerance;
using diagnosis::WithoutAlignment;

namespace {

// Frames on which an offset's candidates are guessed.
constexpr std::int64_t kGuessFrames = 2048;
// An offset is followed up only where its guesses explain this much of the frames they came from.
constexpr double kWorthChecking = 0.5;
// Offsets of the correlation search that are followed up, the best first.
constexpr std::size_t kMostCandidates = 3;

// The pair's frames read three ways: the master, the copy as compared, and the copy at the
// offset tried, through a reader of its own so that the two copy readers do not seek each other.
class ShiftedPairs {
 public:
  ShiftedPairs(const OffsetPassInput& input, FrameReader& master, FrameReader& copy, FrameReader& shifted)
      : format_(input.format),
        channels_(static_cast<std::size_t>(std::max(input.format.channels, 1))),
        sampleBytes_(std::max<std::size_t>(input.format.SampleBytes(), 1)),
        copyFrames_(input.files.frames(2)),
        alignment_(input.comparison.startFrame(2) - input.comparison.startFrame(1)),
        master_{master, {}},
        copy_{copy, {}},
        shifted_{shifted, {}},
        channelOf_(channels_) {}

  void At(std::int64_t offset) { offset_ = offset; }

  // Master frames [from, from + frames) that differ as compared, held against the copy at the
  // offset.
  EstimateFrames GuessFrames(std::int64_t from, std::size_t frames) {
    ReadCompared(from, frames);
    EstimateFrames guess;
    guess.channels = channels_;
    for (std::size_t f = 0; f < frames; ++f) {
      bool any = false;
      for (std::size_t ch = 0; ch < channels_; ++ch) any = any || Differs(f * channels_ + ch);
      if (!any) continue;
      for (std::size_t ch = 0; ch < channels_; ++ch) {
        const std::size_t i = f * channels_ + ch;
        guess.master.push_back(master_.frames.values[i]);
        guess.copy.push_back(shifted_.frames.values[i]);
        guess.differs.push_back(Differs(i) ? 1 : 0);
      }
    }
    return guess;
  }

  // The same master frames in every pairing: as compared and at the offset, each also swapped.
  void FillCompared(SampleBatch& batch, CombinationCount& target, const ChangeModel& model, std::int64_t from,
                    std::size_t frames) {
    ReadCompared(from, frames);
    const std::uint16_t* channelOf = channelOf_.For(frames * channels_);
    const std::vector<double>& m = master_.frames.values;
    const std::vector<double>& c = copy_.frames.values;
    const std::vector<double>& s = shifted_.frames.values;
    const auto entry = [&](std::size_t i, std::size_t pairing) {
      const std::size_t channel = channelOf[i];
      const std::size_t own = (pairing & 1) == 0 ? i : i - channel + SwappedChannel(model.Params(), channel);
      if (pairing < 2) return BatchEntry{m[own], c[i], false, channel};
      return BatchEntry{m[own], s[i], CopyMissing(from, i), channel, BeforeStart(from + offset_, i)};
    };
    batch.Fill<4>(
        target, frames * channels_, false, [&](std::size_t i) { return Differs(i); }, entry);
  }

  // Frames of `fileNumber` that the comparison paired with nothing, with their partners at the
  // offset.
  void FillUnmatched(SampleBatch& batch, CombinationCount& target, const ChangeModel& model, bool overhang,
                     int fileNumber, std::int64_t from, std::size_t frames) {
    const bool isMaster = fileNumber == 1;
    const bool lost = overhang && isMaster;
    Source& own = isMaster ? master_ : copy_;
    own.Read(from, frames);
    // The partner of a master frame is the copy's frame at the offset, and the other way round.
    Source& partner = isMaster ? shifted_ : master_;
    partner.Read(isMaster ? from + offset_ : from - offset_, frames);
    const SilenceRule silence = SilenceOf(format_);
    const std::uint16_t* channelOf = channelOf_.For(frames * channels_);
    const std::vector<double>& value = own.frames.values;
    const std::vector<double>& other = partner.frames.values;
    const auto sounds = [&](std::size_t i) {
      return !IsSilent(own.frames.bytes.data() + i * sampleBytes_, sampleBytes_, silence);
    };
    const auto entry = [&](std::size_t i, std::size_t pairing) {
      const std::size_t channel = channelOf[i];
      const std::size_t swapped = SwappedChannel(model.Params(), channel);
      const std::size_t partnerAt = (pairing & 1) == 0 ? i : i - channel + swapped;
      if (!isMaster) {
        if (pairing < 2) return BatchEntry{0, value[i], false, channel};
        return BatchEntry{other[partnerAt], value[i], false, channel, BeforeStart(from - offset_, i)};
      }
      const std::size_t copyChannel = (pairing & 1) == 0 ? channel : swapped;
      if (pairing < 2) return BatchEntry{value[i], 0, lost, copyChannel};
      return BatchEntry{value[i], other[partnerAt], CopyMissing(from, i), copyChannel,
                        BeforeStart(from + offset_, i)};
    };
    batch.Fill<4>(target, frames * channels_, false, sounds, entry);
  }

 private:
  struct Source {
    FrameReader& reader;
    struct {
      std::vector<std::uint8_t> bytes;
      std::vector<double> values;
    } frames;
    void Read(std::int64_t first, std::size_t count) {
      reader.ReadValues(first, count, frames.bytes, frames.values);
    }
  };

  void ReadCompared(std::int64_t from, std::size_t frames) {
    master_.Read(from, frames);
    copy_.Read(from + alignment_, frames);
    shifted_.Read(from + offset_, frames);
  }

  bool Differs(std::size_t sample) const {
    return std::memcmp(master_.frames.bytes.data() + sample * sampleBytes_,
                       copy_.frames.bytes.data() + sample * sampleBytes_, sampleBytes_) != 0;
  }

  // Whether sample i of the frames from `partnerFrom` lies before its file's start: a part that
  // one file lacks at its start, which the offset explains.
  bool BeforeStart(std::int64_t partnerFrom, std::size_t i) const {
    return partnerFrom + static_cast<std::int64_t>(i / channels_) < 0;
  }

  // Whether the copy at the offset has ended before sample i of the master frames from `from`.
  bool CopyMissing(std::int64_t from, std::size_t i) const {
    return from + offset_ + static_cast<std::int64_t>(i / channels_) >= copyFrames_;
  }

  const SampleFormat format_;
  const std::size_t channels_;
  const std::size_t sampleBytes_;
  const std::int64_t copyFrames_;
  const std::int64_t alignment_;  // copy frame - master frame as compared
  std::int64_t offset_ = 0;
  Source master_, copy_, shifted_;
  diagnosis::ChannelTable channelOf_;
};

class OffsetPass {
 public:
  explicit OffsetPass(const OffsetPassInput& input)
      : in_(input),
        comparison_(input.comparison),
        channels_(static_cast<std::size_t>(std::max(input.format.channels, 1))),
        alignment_(comparison_.startFrame(2) - comparison_.startFrame(1)),
        batch_(input.limits.batchSamples) {}

  std::vector<Finding> Find() {
    const WatchedFiles& files = in_.files;
    if (!files.reader || !files.openCopy || !comparison_.firstDifferenceFrame) return {};
    const std::unique_ptr<CopyOpenedAgain> again = files.openCopy();
    if (!again) return {};
    FrameReader master = files.reader(1, FramesRead(1));
    FrameReader copy = files.reader(2, FramesRead(2));
    ShiftedPairs pairs(in_, master, copy, *again->frames);

    double bestCover = kWorthChecking;
    std::optional<Trial> best;
    const auto consider = [&](const OffsetCandidate& candidate) {
      if (candidate.offsetFrames == alignment_) return;
      Trial trial = Guess(pairs, candidate);
      if (trial.cover > bestCover) {
        bestCover = trial.cover;
        best = std::move(trial);
      }
    };
    // An exact match first; where it does not explain the frames it came from, a copy that is
    // changed as well as shifted is looked for.
    if (files.exactSearch) {
      if (const std::optional<OffsetMatch> exact = files.exactSearch())
        consider({exact->offsetFrames, exact->masterStartFrame, 1});
    }
    // A change that turns silence into sound, or sound into silence, moves the first frames with
    // sound: the files as they are, frame for frame, come next.
    if (bestCover < kLeastExplained) consider({0, *comparison_.firstDifferenceFrame, 1});
    if (bestCover < kLeastExplained) {
      for (const OffsetCandidate& candidate : Correlated(master, copy)) consider(candidate);
    }
    if (!best) return {};
    return Verify(pairs, *best);
  }

 private:
  struct Trial {
    std::int64_t offset = 0;
    std::unique_ptr<ChangeModel> model;
    ChangeSet kinds = 0;
    double cover = 0;
  };

  // The best few offsets at which the copy, changed, follows the master.
  std::vector<OffsetCandidate> Correlated(FrameReader& master, FrameReader& copy) const {
    const auto range = static_cast<std::int64_t>(std::llround(in_.files.searchSeconds * in_.format.sampleRate));
    const std::int64_t first = *comparison_.firstDifferenceFrame;
    // A probe past the first difference by the range can find the copy earlier or later alike;
    // in a file shorter than that, the middle leaves most room either way.
    const std::int64_t middle = std::max(first, (MasterFramesRead() - kGuessFrames) / 2);
    ChangedOffsetQuery query;
    query.anchor = std::min(first + range, middle);
    query.fallback = first;
    query.range = range;
    query.probeFrames = in_.limits.probeFrames;
    query.leastFftPoints = in_.limits.leastFftPoints;
    std::vector<OffsetCandidate> candidates = SearchChangedOffset(master, copy, in_.format, query);
    if (candidates.size() > kMostCandidates) candidates.resize(kMostCandidates);
    return candidates;
  }

  // File n's frames up to the frame its read failed at: behind it nothing was read.
  std::int64_t FramesRead(int n) const {
    const std::int64_t frames = in_.files.frames(n);
    const std::optional<std::int64_t>& failed = comparison_.failedFrame(n);
    return failed ? std::min(frames, *failed) : frames;
  }

  // The master's frames that have a partner read in the copy as aligned, where the copy's read failed.
  std::int64_t MasterFramesRead() const {
    const std::optional<std::int64_t>& failed = comparison_.failedFrame(2);
    return failed ? std::min(FramesRead(1), *failed - alignment_) : FramesRead(1);
  }

  // The candidates at this offset, guessed on the frames where the offset was found, and how
  // much of the base there they explain.
  Trial Guess(ShiftedPairs& pairs, const OffsetCandidate& candidate) {
    Trial trial;
    trial.offset = candidate.offsetFrames;
    const std::int64_t from = candidate.masterFrame;
    const auto frames = static_cast<std::size_t>(kGuessFrames);
    pairs.At(trial.offset);
    const Candidates candidates =
        EstimateChanges(pairs.GuessFrames(from, frames), in_.format, WithoutAlignment(in_.applicable));
    trial.model = std::make_unique<ChangeModel>(in_.format, candidates.params);
    CombinationCount count(*trial.model, candidates.kinds | Bit(ChangeKind::Offset));
    pairs.FillCompared(batch_, count, *trial.model, from, frames);
    batch_.Flush(count);
    const ChangeSet chosen = ChooseFindings(count, 0, count.Base());
    if (count.Base() == 0 || !Has(chosen, ChangeKind::Offset)) return trial;
    trial.kinds = WithOneStepTolerance(chosen, in_.applicable);
    trial.cover = static_cast<double>(count.Explained(chosen)) / static_cast<double>(count.Base());
    return trial;
  }

  // The count at the trial's offset over every frame that the comparison saw differ or left
  // unpaired; nothing where it is bound to leave too much unexplained.
  std::vector<Finding> Verify(ShiftedPairs& pairs, const Trial& trial) {
    const ChangeModel& model = *trial.model;
    const WatchedFiles& files = in_.files;
    const bool copyEndsEarly = files.frames(1) > files.frames(2) - trial.offset;
    const bool masterOverhang = comparison_.longerFile == 1 && comparison_.trailingNonZero > 0;
    const ChangeSet truncated = copyEndsEarly || masterOverhang ? Bit(ChangeKind::Truncated) : 0;
    CombinationCount count(model, trial.kinds | truncated);
    pairs.At(trial.offset);
    for (const auto& [begin, end] : in_.stretches) {
      const bool counted = CountRange(count, begin, end, [&](std::int64_t at, std::size_t frames) {
        pairs.FillCompared(batch_, count, model, at, frames);
      });
      if (!counted) return {};
    }
    if (!CountUnmatched(pairs, count, model)) return {};
    batch_.Flush(count);
    const std::int64_t base = std::max(in_.base, count.Base());
    const ChangeSet chosen = ChooseFindings(count, kLeastExplained, base);
    if (chosen == 0) return {};
    const std::int64_t offset = Has(chosen, ChangeKind::Offset) ? trial.offset : alignment_;
    return ListFindings(chosen, count, model, base, offset, files);
  }

  // The overhang and the lead-in, each frame with its partner at the offset; false where the
  // count became hopeless.
  bool CountUnmatched(ShiftedPairs& pairs, CombinationCount& count, const ChangeModel& model) {
    const int longer = comparison_.longerFile;
    const std::int64_t start =
        comparison_.startFrame(longer) + (comparison_.firstNonZero ? 1 : 0) + comparison_.framesCompared;
    const std::int64_t end = start + comparison_.trailingSamples / static_cast<std::int64_t>(channels_);
    if (comparison_.trailingNonZero > 0) {
      const bool counted = CountRange(count, start, end, [&](std::int64_t at, std::size_t frames) {
        pairs.FillUnmatched(batch_, count, model, true, longer, at, frames);
      });
      if (!counted) return false;
    }
    for (int n : {1, 2}) {
      if (comparison_.unmatchedLeading(n) == 0) continue;
      const bool counted =
          CountRange(count, 0, comparison_.startFrame(n), [&](std::int64_t at, std::size_t frames) {
            pairs.FillUnmatched(batch_, count, model, false, n, at, frames);
          });
      if (!counted) return false;
    }
    return true;
  }

  // Frames [begin, end) a batch at a time; false as soon as the count is hopeless.
  template <class Fill>
  bool CountRange(CombinationCount& count, std::int64_t begin, std::int64_t end, Fill fill) {
    const auto step = static_cast<std::int64_t>(std::max<std::size_t>(batch_.Capacity() / channels_, 1));
    for (std::int64_t at = begin; at < end; at += step) {
      fill(at, static_cast<std::size_t>(std::min(step, end - at)));
      batch_.Flush(count);
      if (static_cast<double>(count.LeastUnexplained()) > kMostUnexplained * static_cast<double>(in_.base)) {
        return false;
      }
    }
    return true;
  }

  const OffsetPassInput& in_;
  const ComparisonResult& comparison_;
  const std::size_t channels_;
  const std::int64_t alignment_;  // copy frame - master frame as compared
  SampleBatch batch_;
};

}  // namespace

std::vector<Finding> OffsetPassFindings(const OffsetPassInput& input) { return OffsetPass(input).Find(); }

}  // namespace velmaris
