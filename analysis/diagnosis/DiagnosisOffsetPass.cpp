// The pass that follows the comparison where the pair as compared is not explained: the search
// for an offset at which the copy, changed or not, follows the master, and the count at that
// offset over the stretches that differ, the overhang and the lead-in.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "compare/ComparisonResult.h"
#include "compare/FrameReader.h"
#include "core/SampleCodec.h"
#include "core/SampleValues.h"
#include "diagnosis/ChangeEstimate.h"
#include "diagnosis/ChangedOffsetSearch.h"
#include "diagnosis/Diagnosis.h"
#include "diagnosis/DiagnosisParts.h"

namespace velmaris {

using diagnosis::kLeastExplained;
using diagnosis::kMostUnexplained;
using diagnosis::kOffsetGuessFrames;
using diagnosis::kOffsetWorthChecking;
using diagnosis::Put;
using diagnosis::Swapped;
using diagnosis::WithoutAlignment;
using diagnosis::WithSteps;

// Works on one pair and is used for a single Run. Each candidate offset gets its parameters
// guessed on a short window, the one that explains most of its window wins, and Verify counts that
// one over the pair. The fills, the batch and offset_ are shared by both steps, so each step sets
// offset_ before it fills and flushes before it reads a count.
class Diagnosis::PostPass {
 public:
  PostPass(Diagnosis& owner, const ComparisonResult& comparison, const WatchedFiles& files, std::int64_t base)
      : owner_(owner),
        comparison_(comparison),
        files_(files),
        base_(base),
        channels_(owner.channels_),
        shiftedFile_(files.read),
        alignment_(comparison.startFrame(2) - comparison.startFrame(1)) {}

  std::vector<Finding> Run() {
    // Without both files open or without a first difference there is nothing to search from, and
    // the empty list means that no finding explains the pair.
    if (!files_.file(1) || !files_.file(2) || !comparison_.firstDifferenceFrame) return {};
    if (!shiftedFile_.Open(files_.copyPath, nullptr)) return {};
    shiftedFile_.LimitTo(files_.copyEnd);
    const SampleFormat& format = owner_.format_;
    FrameReader master(*files_.file(1), files_.dataOffset(1), files_.frames(1), format);
    FrameReader copy(*files_.file(2), files_.dataOffset(2), files_.frames(2), format);
    FrameReader shifted(shiftedFile_, files_.dataOffset(2), files_.frames(2), format);
    masterReader_ = &master;
    copyReader_ = &copy;
    shiftedReader_ = &shifted;

    // Starting at the threshold makes a candidate explain strictly more than half of its window to
    // be kept at all; on a tie the earlier candidate stays.
    double bestCover = kOffsetWorthChecking;
    std::optional<Trial> best;
    const auto consider = [&](const OffsetCandidate& candidate) {
      // This offset pairs the frames just as the comparison did, so trying it would bring nothing
      // new.
      if (candidate.offsetFrames == alignment_) return;
      Trial trial = Guess(candidate);
      if (trial.cover > bestCover) {
        bestCover = trial.cover;
        best = std::move(trial);
      }
    };
    // An exact match first; where it does not explain the frames it came from, a copy that is
    // changed as well as shifted is looked for.
    if (files_.exactSearch) {
      if (const std::optional<OffsetMatch> exact = files_.exactSearch())
        consider({exact->offsetFrames, exact->masterStartFrame, 1});
    }
    // The correlation search is skipped only when the exact match already explains 99% of its
    // window. It also runs when there was no exact match, since bestCover is then still 0.5.
    if (bestCover < kLeastExplained) {
      const auto range = static_cast<std::int64_t>(std::llround(files_.searchSeconds * format.sampleRate));
      const std::int64_t first = *comparison_.firstDifferenceFrame;
      // A window past the first difference by the range can find the copy earlier or later alike;
      // in a file shorter than that, the middle leaves most room either way.
      const std::int64_t middle = std::max(first, (files_.frames(1) - kOffsetGuessFrames) / 2);
      // With first = 1000, a range of 441000 and a master of 100000 frames, middle is (100000 -
      // 2048) / 2 = 48976 and the window starts there. With 10000000 frames middle is 4998976, so
      // it starts at first + range = 442000.
      std::vector<OffsetCandidate> candidates =
          SearchChangedOffset(master, copy, format, std::min(first + range, middle), first, range);
      if (candidates.size() > 3) candidates.resize(3);
      for (const OffsetCandidate& candidate : candidates) consider(candidate);
    }
    // Verify reads through the three reader pointers, so it has to run before they are cleared.
    std::vector<Finding> findings = best ? Verify(*best) : std::vector<Finding>{};
    masterReader_ = copyReader_ = shiftedReader_ = nullptr;  // the readers end with this call
    return findings;
  }

 private:
  // The defaults stand for a rejected candidate: a cover of 0 can't pass the threshold in Run. The
  // model is kept so that Verify counts with the parameters guessed here.
  struct Trial {
    std::int64_t offset = 0;
    std::unique_ptr<ChangeModel> model;
    ChangeSet kinds = 0;
    double cover = 0;
  };

  // The same samples twice: the raw bytes decide whether two samples are equal or silent, the
  // values go into the estimate and the count.
  struct Frames {
    std::vector<std::uint8_t> bytes;
    std::vector<double> values;
  };

  void ReadInto(FrameReader& reader, std::int64_t first, std::size_t frames, Frames& out) const {
    reader.ReadValues(first, frames, out.bytes, out.values);
  }

  // Tells whether an interleaved sample differs in the pairing as compared, not at the offset. It
  // looks at what masterFrames_ and copyFrames_ hold now, so both must have been read for the same
  // frames first. Bytes are compared, so a float 0.0 and -0.0 differ.
  bool Differs(std::size_t sample) const {
    const std::size_t width = owner_.sampleBytes_;
    return std::memcmp(masterFrames_.bytes.data() + sample * width, copyFrames_.bytes.data() + sample * width,
                       width) != 0;
  }

  // The candidates at this offset, guessed on the frames where the offset was found, and how
  // much of the base there they explain.
  Trial Guess(const OffsetCandidate& candidate) {
    Trial trial;
    trial.offset = candidate.offsetFrames;
    const std::int64_t from = candidate.masterFrame;
    const auto frames = static_cast<std::size_t>(kOffsetGuessFrames);
    ReadInto(*masterReader_, from, frames, masterFrames_);
    ReadInto(*copyReader_, from + alignment_, frames, copyFrames_);
    ReadInto(*shiftedReader_, from + trial.offset, frames, shiftedFrames_);
    EstimateFrames guess;
    guess.channels = channels_;
    for (std::size_t f = 0; f < frames; ++f) {
      bool any = false;
      for (std::size_t ch = 0; ch < channels_; ++ch) any = any || Differs(f * channels_ + ch);
      // A frame goes in whole or not at all. Leaving out single channels would break the frame *
      // channels + channel indexing of the estimate.
      if (!any) continue;
      for (std::size_t ch = 0; ch < channels_; ++ch) {
        const std::size_t i = f * channels_ + ch;
        guess.master.push_back(masterFrames_.values[i]);
        // The estimate sees the copy at the offset, while the differs flag below still comes from
        // the pairing as compared.
        guess.copy.push_back(shiftedFrames_.values[i]);
        guess.differs.push_back(Differs(i) ? 1 : 0);
      }
    }
    // Offset and truncation are kept out of the estimate, as they concern which frames are paired;
    // the offset is added to the counted kinds below.
    const Candidates candidates = EstimateChanges(guess, owner_.format_, WithoutAlignment(owner_.applicable_));
    trial.model = std::make_unique<ChangeModel>(owner_.format_, candidates.params);
    CombinationCount count(*trial.model, candidates.kinds | Bit(ChangeKind::Offset));
    // FillCompared takes the offset from this field, so it must be set before the fill.
    offset_ = trial.offset;
    FillCompared(count, *trial.model, from, frames);
    Flush(count);
    // No least share is asked for here, because Run judges the cover itself.
    const ChangeSet chosen = ChooseFindings(count, 0, count.Base());
    // This also guards the division below against an empty base. A choice without the offset gives
    // no reason to follow this candidate, so its cover stays 0.
    if (count.Base() == 0 || !Has(chosen, ChangeKind::Offset)) return trial;
    trial.kinds = WithSteps(chosen, owner_.applicable_);
    trial.cover = static_cast<double>(count.Explained(chosen)) / static_cast<double>(count.Base());
    return trial;
  }

  std::vector<Finding> Verify(const Trial& trial) {
    const ChangeModel& model = *trial.model;
    // At offset -20 a copy of 950 frames reaches master frame 970, so a master of 1000 frames has
    // 30 left over and truncation joins the count. At offset -50 it reaches 1000 and nothing is
    // missing.
    const bool copyEndsEarly = files_.frames(1) > files_.frames(2) - trial.offset;
    const bool masterOverhang = comparison_.longerFile == 1 && comparison_.trailingNonZero > 0;
    const ChangeSet truncated = copyEndsEarly || masterOverhang ? Bit(ChangeKind::Truncated) : 0;
    CombinationCount count(model, trial.kinds | truncated);
    offset_ = trial.offset;
    // Frames that fill at most one batch: a capacity of 4096 samples and 2 channels would give
    // 2048. The lower bound of 1 keeps the loops moving when there are more channels than
    // capacity.
    const auto step = static_cast<std::int64_t>(std::max<std::size_t>(SampleBatch::kCapacity / channels_, 1));
    for (const auto& [begin, end] : owner_.stretches_) {
      for (std::int64_t at = begin; at < end; at += step) {
        FillCompared(count, model, at, static_cast<std::size_t>(std::min(step, end - at)));
        // Checked after each step, so that a wrong offset is dropped early instead of being read
        // to the end.
        if (Hopeless(count)) return {};
      }
    }
    const int longer = comparison_.longerFile;
    // The first frame after those compared. A start frame of 10, firstNonZero set and 500 frames
    // compared give 10 + 1 + 500 = 511.
    const std::int64_t start =
        comparison_.startFrame(longer) + (comparison_.firstNonZero ? 1 : 0) + comparison_.framesCompared;
    const std::int64_t end = start + comparison_.trailingSamples / static_cast<std::int64_t>(channels_);
    if (comparison_.trailingNonZero > 0) {
      for (std::int64_t at = start; at < end; at += step) {
        FillUnmatched(count, model, Part::Overhang, longer, at,
                      static_cast<std::size_t>(std::min(step, end - at)));
        if (Hopeless(count)) return {};
      }
    }
    for (int n : {1, 2}) {
      if (comparison_.unmatchedLeading(n) == 0) continue;
      for (std::int64_t at = 0; at < comparison_.startFrame(n); at += step) {
        const auto frames = static_cast<std::size_t>(std::min(step, comparison_.startFrame(n) - at));
        FillUnmatched(count, model, Part::LeadIn, n, at, frames);
        if (Hopeless(count)) return {};
      }
    }
    Flush(count);
    // The larger base is used, so that samples this pass did not count still weigh as unexplained.
    const std::int64_t base = std::max(base_, count.Base());
    const ChangeSet chosen = ChooseFindings(count, kLeastExplained, base);
    if (chosen == 0) return {};
    // Where the choice does without the offset, the alignment is what the frames were paired by,
    // and a missing end is measured from it.
    const std::int64_t offset = Has(chosen, ChangeKind::Offset) ? trial.offset : alignment_;
    return owner_.Report(chosen, count, model, base, offset, files_);
  }

  bool Hopeless(CombinationCount& count) {
    // Entries still in the batch are not in the count yet. With a base of 100000, more than about
    // 1000 unexplained samples end the trial.
    Flush(count);
    return static_cast<double>(count.LeastUnexplained()) > kMostUnexplained * static_cast<double>(base_);
  }

  // Master frames [from, from + frames) held against the copy as compared and at the offset.
  void FillCompared(CombinationCount& target, const ChangeModel& model, std::int64_t from, std::size_t frames) {
    ReadInto(*masterReader_, from, frames, masterFrames_);
    ReadInto(*copyReader_, from + alignment_, frames, copyFrames_);
    ReadInto(*shiftedReader_, from + offset_, frames, shiftedFrames_);
    const std::int64_t copyFrames = files_.frames(2);
    const std::uint16_t* channelOf = owner_.ChannelsOf(frames * channels_);
    // Each sample that differs as compared becomes one entry with four pairings: 0 as compared, 1
    // the same with swapped channels, 2 at the offset, 3 at the offset and swapped.
    for (std::size_t i = 0; i < frames * channels_; ++i) {
      if (!Differs(i)) continue;
      const std::size_t channel = channelOf[i];
      const std::size_t frameStart = i - channel;
      const std::size_t other = frameStart + Swapped(model.Params(), channel);
      // With 950 copy frames and offset -20, master frame 969 meets the last copy frame, 949, and
      // frame 970 is the first one missing.
      const bool missing = from + offset_ + static_cast<std::int64_t>(i / channels_) >= copyFrames;
      // There is room without a check because a full batch is flushed at the end of the round that
      // filled it.
      const std::size_t at = batch_.size++;
      batch_.base[at] = 1;
      Put(batch_, 0, at, masterFrames_.values[i], copyFrames_.values[i], false, channel);
      Put(batch_, 1, at, masterFrames_.values[other], copyFrames_.values[i], false, channel);
      Put(batch_, 2, at, masterFrames_.values[i], shiftedFrames_.values[i], missing, channel);
      Put(batch_, 3, at, masterFrames_.values[other], shiftedFrames_.values[i], missing, channel);
      if (batch_.Full()) Flush(target);
    }
  }

  // Frames of `fileNumber` that the comparison paired with nothing, with their partners at the
  // offset.
  void FillUnmatched(CombinationCount& target, const ChangeModel& model, Part part, int fileNumber,
                     std::int64_t from, std::size_t frames) {
    const bool master = fileNumber == 1;
    // Only the master's overhang is lost to a copy that ends early; its lead-in lies before the
    // copy's start.
    const bool lost = part == Part::Overhang && master;
    Frames& own = master ? masterFrames_ : copyFrames_;
    ReadInto(master ? *masterReader_ : *copyReader_, from, frames, own);
    // The partner of a master frame is the copy's frame at the offset, and the other way round.
    Frames& partner = shiftedFrames_;
    // With offset 250, master frame 0 belongs to copy frame 250, and copy frame 250 leads back to
    // master frame 0.
    ReadInto(master ? *shiftedReader_ : *masterReader_, master ? from + offset_ : from - offset_, frames, partner);
    const std::uint8_t silence = SilenceByte(owner_.format_);
    const std::size_t width = owner_.sampleBytes_;
    const std::uint16_t* channelOf = owner_.ChannelsOf(frames * channels_);
    for (std::size_t i = 0; i < frames * channels_; ++i) {
      // Silent samples stay out of the base, so padding neither helps nor harms a combination.
      if (IsSilent(own.bytes.data() + i * width, width, silence)) continue;
      const std::size_t channel = channelOf[i];
      const std::size_t swapped = Swapped(model.Params(), channel);
      const std::size_t frameStart = i - channel;
      const double value = own.values[i];
      const std::size_t at = batch_.size++;
      batch_.base[at] = 1;
      if (master) {
        const bool missing = from + offset_ + static_cast<std::int64_t>(i / channels_) >= files_.frames(2);
        Put(batch_, 0, at, value, 0, lost, channel);
        // Here the master sample is fixed and the swap moves the copy's side, so the entry carries
        // the swapped channel, whose polarity then applies.
        Put(batch_, 1, at, value, 0, lost, swapped);
        Put(batch_, 2, at, value, partner.values[i], missing, channel);
        Put(batch_, 3, at, value, partner.values[frameStart + swapped], missing, swapped);
      } else {
        Put(batch_, 0, at, 0, value, false, channel);
        Put(batch_, 1, at, 0, value, false, channel);
        Put(batch_, 2, at, partner.values[i], value, false, channel);
        // Here the copy sample is fixed, so the swap picks the master's other channel and the
        // entry keeps the copy's own.
        Put(batch_, 3, at, partner.values[frameStart + swapped], value, false, channel);
      }
      if (batch_.Full()) Flush(target);
    }
  }

  // Must run before the count is read and before another count is filled, since all counts share
  // the one batch.
  void Flush(CombinationCount& target) {
    if (batch_.size == 0) return;
    target.Count(batch_);
    batch_.size = 0;
  }

  Diagnosis& owner_;
  const ComparisonResult& comparison_;
  const WatchedFiles& files_;
  const std::int64_t base_;
  const std::size_t channels_;
  WavFile shiftedFile_;
  const std::int64_t alignment_;  // copy frame - master frame as compared
  // The copy's offset under trial; the fills use it for reading and for telling which frames are
  // missing.
  std::int64_t offset_ = 0;
  // These point to locals of Run and hold only while it runs.
  FrameReader* masterReader_ = nullptr;
  FrameReader* copyReader_ = nullptr;
  FrameReader* shiftedReader_ = nullptr;
  Frames masterFrames_, copyFrames_, shiftedFrames_;
  SampleBatch batch_;
};

std::vector<Finding> Diagnosis::OffsetPass(const ComparisonResult& comparison, const WatchedFiles& files,
                                           std::int64_t base) {
  return PostPass(*this, comparison, files, base).Run();
}

}  // namespace velmaris
