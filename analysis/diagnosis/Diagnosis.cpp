/*
 * Finds which combination of candidate changes accounts for the samples in which two audio files
 * differ. Pieces arrive through the observer calls and are first kept in pending_; once enough
 * have gathered, StartCounting guesses the candidates, tries them on the kept pieces and builds
 * count_, after which new pieces are counted as they come. Fill gathers decoded samples in the
 * shared batch_, which Flush hands to a count, so a flush must come before that count's results
 * are final. Finish comes last and either reports the findings or turns to the offset pass.
 */
#include "diagnosis/Diagnosis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compare/CompareKernel.h"
#include "compare/ComparisonResult.h"
#include "core/SampleCodec.h"
#include "core/SampleValues.h"
#include "diagnosis/ChangeEstimate.h"
#include "diagnosis/DiagnosisParts.h"

namespace velmaris {

using diagnosis::kLeastExplained;
using diagnosis::kMostUnexplained;
using diagnosis::Put;
using diagnosis::Swapped;
using diagnosis::WithoutAlignment;
using diagnosis::WithSteps;

namespace {

// The candidates are guessed from this many samples of the base, or from this much data.
constexpr std::int64_t kGuessSamples = 4096;
// Counts the bytes of both sides: a compared piece of 1024 stereo 16-bit frames adds 8192, so 128
// of them reach the limit.
constexpr std::size_t kGuessBytes = 1 << 20;
constexpr std::size_t kMostStretches = 1 << 16;
// Candidates that explain less of the samples they were guessed from are not counted on.
constexpr double kWorthCounting = 0.2;

}  // namespace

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
  // Reached only by a value outside the enum. The switch has no default, so that a compiler can
  // warn when a new kind is left out.
  return "offset";
}

// Channels and sample bytes are raised to at least 1, so that later divisions and sizes hold for
// an empty format. upperBase_ uses channels_, which must therefore stay declared before it; stereo
// files of 1000 and 1200 frames give 2400.
Diagnosis::Diagnosis(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames)
    : format_(format),
      channels_(static_cast<std::size_t>(std::max(format.channels, 1))),
      sampleBytes_(std::max<std::size_t>(format.SampleBytes(), 1)),
      upperBase_(static_cast<std::int64_t>(channels_) * std::max<std::int64_t>({masterFrames, copyFrames, 0})),
      applicable_(ChangeModel(format, {}).Applicable()) {}

Diagnosis::~Diagnosis() = default;

// Stretches are half-open, from the first frame to one past the last. Only the last one is checked
// for a join, so neighbours merge when pieces come in rising frame order: 0-100 followed by
// 100-150 becomes 0-150.
void Diagnosis::Record(std::int64_t masterFrame, std::size_t frames) {
  const std::int64_t end = masterFrame + static_cast<std::int64_t>(frames);
  if (!stretches_.empty() && stretches_.back().second == masterFrame) {
    stretches_.back().second = end;
    return;
  }
  stretches_.emplace_back(masterFrame, end);
  if (stretches_.size() <= kMostStretches) return;
  // Too many: each two neighbours become one, with the equal frames between them. A later pass
  // reads those too, which costs time but finds nothing there.
  std::size_t kept = 0;
  // Works in place, since the write position never passes the read position. An odd last stretch
  // is kept as it is: 65537 stretches become 32769.
  for (std::size_t i = 0; i < stretches_.size(); i += 2) {
    const std::int64_t stretchEnd = i + 1 < stretches_.size() ? stretches_[i + 1].second : stretches_[i].second;
    stretches_[kept++] = {stretches_[i].first, stretchEnd};
  }
  stretches_.resize(kept);
}

void Diagnosis::Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                          std::int64_t masterFrame) {
  // Recorded even after counting has stopped, because the offset pass still needs to know where
  // the files differ.
  Record(masterFrame, frames);
  if (stopped_) return;
  if (count_) {
    CountCompared(master, copy, frames);
    return;
  }
  const std::size_t bytes = frames * channels_ * sampleBytes_;
  const std::int64_t base = DifferingSamples(master, copy, frames * channels_, sampleBytes_);
  // The bytes are copied into the piece, so it does not depend on the caller's buffers after this
  // call.
  Keep({Part::Compared, 1, masterFrame, frames, {master, master + bytes}, {copy, copy + bytes}}, base);
}

void Diagnosis::Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) {
  Unmatched(Part::Overhang, fileNumber, bytes, frames, fileFrame);
}

void Diagnosis::LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) {
  Unmatched(Part::LeadIn, fileNumber, bytes, frames, fileFrame);
}

void Diagnosis::Unmatched(Part part, int fileNumber, const std::uint8_t* bytes, std::size_t frames,
                          std::int64_t fileFrame) {
  if (stopped_) return;
  const std::size_t size = frames * channels_ * sampleBytes_;
  const std::int64_t base = SoundSamples(bytes, frames * channels_, sampleBytes_, SilenceByte(format_));
  // Must precede CheckProgress below, so that the bound already allows for the lead-in samples
  // being counted.
  if (part == Part::LeadIn) leadInBase_ += base;
  if (count_) {
    Fill(*count_, part, fileNumber, bytes, frames);
    CheckProgress();
    return;
  }
  Keep({part, fileNumber, fileFrame, frames, {bytes, bytes + size}, {}}, base);
}

// Sizes and part are read before the piece is moved away. The piece that crosses a limit is still
// added, so it takes part in the guess.
void Diagnosis::Keep(Piece piece, std::int64_t baseSamples) {
  pendingBytes_ += piece.first.size() + piece.second.size();
  pendingMasterOverhang_ = pendingMasterOverhang_ || (piece.part == Part::Overhang && piece.file == 1);
  pending_.push_back(std::move(piece));
  pendingBase_ += baseSamples;
  if (pendingBase_ >= kGuessSamples || pendingBytes_ >= kGuessBytes) StartCounting();
}

// Runs once, when a limit is reached or at the end of a short comparison. It uses the kept pieces
// three times: for the estimate, for a trial count, and for the count that goes on.
void Diagnosis::StartCounting() {
  EstimateFrames frames;
  frames.channels = channels_;
  for (const Piece& piece : pending_) {
    if (piece.part != Part::Compared) continue;
    const std::size_t samples = piece.frames * channels_;
    first_.resize(samples);
    second_.resize(samples);
    DecodeSamples(piece.first.data(), samples, format_, first_.data());
    DecodeSamples(piece.second.data(), samples, format_, second_.data());
    for (std::size_t f = 0; f < piece.frames; ++f) {
      bool any = false;
      const std::size_t from = f * channels_;
      for (std::size_t ch = 0; ch < channels_; ++ch) {
        const std::size_t at = (from + ch) * sampleBytes_;
        const bool differs = std::memcmp(piece.first.data() + at, piece.second.data() + at, sampleBytes_) != 0;
        frames.differs.push_back(differs ? 1 : 0);
        any = any || differs;
      }
      // Equal frames are left out and their flags taken back, so that master, copy and differs
      // stay parallel with one entry per channel of each kept frame. A stereo frame differing only
      // on the left stays whole, with flags 1 and 0.
      if (!any) {
        frames.differs.resize(frames.differs.size() - channels_);
        continue;
      }
      frames.master.insert(frames.master.end(), first_.begin() + static_cast<std::ptrdiff_t>(from),
                           first_.begin() + static_cast<std::ptrdiff_t>(from + channels_));
      frames.copy.insert(frames.copy.end(), second_.begin() + static_cast<std::ptrdiff_t>(from),
                         second_.begin() + static_cast<std::ptrdiff_t>(from + channels_));
    }
  }
  const Candidates candidates = EstimateChanges(frames, format_, WithoutAlignment(applicable_));
  model_ = std::make_unique<ChangeModel>(format_, candidates.params);
  batch_ = std::make_unique<SampleBatch>();
  // Taken from the kept pieces and not from the estimate, which is given compared frames only.
  const ChangeSet truncated = pendingMasterOverhang_ ? Bit(ChangeKind::Truncated) : 0;

  // Of the candidates, those that the first pieces bear out.
  CombinationCount trial(*model_, candidates.kinds | truncated);
  for (const Piece& piece : pending_) Fill(trial, piece);
  // The trial and the lasting count share one batch: samples left here would be missing from the
  // trial and be added to count_ instead.
  Flush(trial);
  // Where the best combination explains little of the first samples, the list will be empty all
  // but certainly: counting the rest against it would only cost time.
  ChangeSet chosen = ChooseFindings(trial, 0, trial.Base());
  // With a base of 4096 the limit is 819.2, so candidates explaining 819 samples are dropped and
  // those explaining 820 stay.
  if (static_cast<double>(trial.Explained(chosen)) < kWorthCounting * static_cast<double>(trial.Base())) {
    chosen = 0;
  }
  chosen = WithSteps(chosen, applicable_);

  // Once count_ is set, Differing and Unmatched stop keeping pieces. It starts empty, so the kept
  // pieces are filled in again and no sample is lost or counted twice.
  count_ = std::make_unique<CombinationCount>(*model_, chosen | truncated);
  for (const Piece& piece : pending_) Fill(*count_, piece);
  Flush(*count_);
  pending_.clear();
  pending_.shrink_to_fit();
  CheckProgress();
}

void Diagnosis::CountCompared(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames) {
  Fill(*count_, master, copy, frames);
  CheckProgress();
}

void Diagnosis::Fill(CombinationCount& target, const Piece& piece) {
  if (piece.part == Part::Compared) return Fill(target, piece.first.data(), piece.second.data(), piece.frames);
  Fill(target, piece.part, piece.file, piece.first.data(), piece.frames);
}

// Needs count_. Measuring against the largest possible base makes the stop final: with a limit of
// 1% and a bound of 1,000,000, it comes at 10,001 unexplained samples. Samples still waiting in
// the batch are not seen yet, which can only delay it.
void Diagnosis::CheckProgress() {
  const auto most = static_cast<double>(upperBase_ + leadInBase_);
  if (static_cast<double>(count_->LeastUnexplained()) > kMostUnexplained * most) {
    stopped_ = true;
  }
}

// Compared frames as the comparison paired them: each differing sample, with its swapped partner.
void Diagnosis::Fill(CombinationCount& target, const std::uint8_t* master, const std::uint8_t* copy,
                     std::size_t frames) {
  if (target.Kinds() == 0) {
    // Nothing can explain these: only how many they are counts.
    return target.CountUnexplained(DifferingSamples(master, copy, frames * channels_, sampleBytes_));
  }
  // Counted straight from the raw bytes; samples already waiting in the batch stay there for a
  // later flush.
  if (frames == kFramesPerBlock && target.Stereo16Direct()) return target.CountStereo16(master, copy);
  SampleBatch& batch = *batch_;
  const std::size_t samples = frames * channels_;
  // FillWhole needs a piece that fits an empty batch, and it compares decoded values, which would
  // not do for floats.
  if (!model_->IsFloat() && samples >= 64 && samples <= SampleBatch::kCapacity) {
    return FillWhole(target, master, copy, samples);
  }
  first_.resize(samples);
  second_.resize(samples);
  DecodeSamples(master, samples, format_, first_.data());
  DecodeSamples(copy, samples, format_, second_.data());
  const bool swap = Has(target.Kinds(), ChangeKind::ChannelsSwapped);
  const bool byBits = model_->IsFloat();
  const std::uint16_t* channelOf = ChannelsOf(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    // Integers differ exactly where their values do; floats by their bits (-0.0, NaN payloads).
    const bool differs = byBits
                             ? std::memcmp(master + i * sampleBytes_, copy + i * sampleBytes_, sampleBytes_) != 0
                             : first_[i] != second_[i];
    const std::size_t channel = channelOf[i];
    const std::size_t at = batch.size;
    batch.base[at] = 1;
    Put(batch, 0, at, first_[i], second_[i], false, channel);
    // Row 1 pairs the copy sample with the master's partner channel in the same frame. In stereo,
    // sample 5 is channel 1 of the frame starting at 4, so its partner is sample 4.
    if (swap)
      Put(batch, 1, at, first_[i - channel + Swapped(model_->Params(), channel)], second_[i], false, channel);
    // Advances only for a differing sample; the slot of an equal one is overwritten by the next.
    batch.size += differs;
    if (batch.Full()) Flush(target);
  }
}

// Integer samples of a piece taken whole, each marked whether it is of the base: no branch per
// sample, so that a piece where most samples differ costs a few vector passes. Where few differ,
// they are picked out one by one, so that the counting does not run over samples that do not count.
void Diagnosis::FillWhole(CombinationCount& target, const std::uint8_t* master, const std::uint8_t* copy,
                          std::size_t samples) {
  SampleBatch& batch = *batch_;
  // The piece is laid out in one run, so room for all of it is made before the start position is
  // read.
  if (batch.size + samples > SampleBatch::kCapacity) Flush(target);
  const std::size_t at = batch.size;
  double* m = batch.master[0].data() + at;
  double* c = batch.copy[0].data() + at;
  DecodeSamples(master, samples, format_, m);
  DecodeSamples(copy, samples, format_, c);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < samples; ++i) differing += m[i] != c[i];
  const bool swap = Has(target.Kinds(), ChangeKind::ChannelsSwapped);
  // Of 64 samples, 15 differing are picked out singly, while 16 are taken whole.
  if (4 * differing < samples) {
    // Copied out first, because the picked samples are written over the same slots, and a swapped
    // partner may lie in a slot already overwritten.
    first_.assign(m, m + samples);
    second_.assign(c, c + samples);
    const std::uint16_t* channelOf = ChannelsOf(samples);
    for (std::size_t i = 0; i < samples; ++i) {
      if (first_[i] == second_[i]) continue;
      const std::size_t channel = channelOf[i];
      const std::size_t slot = batch.size++;
      batch.base[slot] = 1;
      Put(batch, 0, slot, first_[i], second_[i], false, channel);
      if (swap)
        Put(batch, 1, slot, first_[i - channel + Swapped(model_->Params(), channel)], second_[i], false, channel);
    }
    // No check for a full batch is needed: room was made for all samples and fewer than a quarter
    // were added.
    return;
  }
  double* base = batch.base.data() + at;
  // Equal samples stay in the batch but weigh 0, so they do not add to the base.
  for (std::size_t i = 0; i < samples; ++i) base[i] = m[i] != c[i] ? 1.0 : 0.0;
  std::fill_n(batch.copyMissing[0].data() + at, samples, 0.0);
  std::uint16_t* channel = batch.channel[0].data() + at;
  std::copy_n(ChannelsOf(samples), samples, channel);
  if (swap) {
    const std::uint16_t* channelOf = ChannelsOf(samples);
    for (std::size_t i = 0; i < samples; ++i) {
      const std::size_t ch = channelOf[i];
      Put(batch, 1, at + i, m[i - ch + Swapped(model_->Params(), ch)], c[i], false, ch);
    }
  }
  batch.size += samples;
  if (batch.Full()) Flush(target);
}

// Frames of `fileNumber` that the comparison paired with nothing. Past the copy's end, a master
// sample has lost its partner; a copy sample behind the master's end, and a lead-in sample in
// front of its file's start, never had one.
void Diagnosis::Fill(CombinationCount& target, Part part, int fileNumber, const std::uint8_t* bytes,
                     std::size_t frames) {
  const bool lost = part == Part::Overhang && fileNumber == 1;
  // An overhang can first appear after the count was built without this kind, so it is added here.
  if (lost) target.Include(ChangeKind::Truncated);
  SampleBatch& batch = *batch_;
  const std::size_t samples = frames * channels_;
  first_.resize(samples);
  DecodeSamples(bytes, samples, format_, first_.data());
  const std::uint8_t silence = SilenceByte(format_);
  const bool master = fileNumber == 1;
  const std::uint16_t* channelOf = ChannelsOf(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    // Silent samples do not count as a difference, so they stay out of the base.
    if (IsSilent(bytes + i * sampleBytes_, sampleBytes_, silence)) continue;
    const std::size_t channel = channelOf[i];
    const std::size_t at = batch.size++;
    batch.base[at] = 1;
    Put(batch, 0, at, master ? first_[i] : 0, master ? 0 : first_[i], lost, channel);
    // The side without a sample is 0. With channels swapped, a master sample of channel 0 would
    // have landed in the copy's channel 1, so it is filed under its partner; a copy sample keeps
    // its own channel.
    Put(batch, 1, at, master ? first_[i] : 0, master ? 0 : first_[i], lost,
        master ? Swapped(model_->Params(), channel) : channel);
    if (batch.Full()) Flush(target);
  }
}

// The table grows to the longest piece so far and is then reused; in stereo it reads 0, 1, 0, 1.
// The pointer holds until a longer piece makes it grow, and pieces must begin on a frame boundary.
const std::uint16_t* Diagnosis::ChannelsOf(std::size_t samples) {
  // A division per sample would cost more than the rest of a sample's work.
  for (std::size_t i = channelOf_.size(); i < samples; ++i) {
    channelOf_.push_back(static_cast<std::uint16_t>(i % channels_));
  }
  return channelOf_.data();
}

// Only the size is reset, so whoever fills a slot must write all its fields again.
void Diagnosis::Flush(CombinationCount& target) {
  if (batch_->size == 0) return;
  target.Count(*batch_);
  batch_->size = 0;
}

// Findings come out in the order of the enum. A share is what would be lost without that kind: if
// all chosen explain 990 of 1000 and the rest without gain 300, gain gets 0.69. Shares need not
// add up to 1, as changes can depend on each other.
std::vector<Finding> Diagnosis::Report(ChangeSet chosen, const CombinationCount& count, const ChangeModel& model,
                                       std::int64_t base, std::int64_t offset, const WatchedFiles& files) const {
  std::vector<Finding> findings;
  const ChangeParams& params = model.Params();
  const std::int64_t explained = count.Explained(chosen);
  for (int k = 0; k < kChangeKinds; ++k) {
    const auto kind = static_cast<ChangeKind>(k);
    if (!Has(chosen, kind)) continue;
    Finding finding;
    finding.kind = kind;
    finding.share =
        static_cast<double>(explained - count.Explained(chosen & ~Bit(kind))) / static_cast<double>(base);
    switch (kind) {
      case ChangeKind::Offset: finding.offsetFrames = offset; break;
      // Channels are counted from 0 inside and from 1 in findings.
      case ChangeKind::ChannelsSwapped: finding.channels = {params.swapped[0] + 1, params.swapped[1] + 1}; break;
      case ChangeKind::PolarityInverted:
        for (std::size_t ch = 0; ch < params.inverted.size(); ++ch) {
          if (params.inverted[ch]) finding.channels.push_back(static_cast<int>(ch) + 1);
        }
        break;
      // Decibels rounded to hundredths: a gain of 0.5 gives -602.06, rounded to -602, hence -6.02.
      case ChangeKind::Gain: finding.gainDb = std::round(2000 * std::log10(params.gain)) / 100; break;
      case ChangeKind::DcOffset: finding.dcValue = model.IsFloat() ? params.dc : std::round(params.dc); break;
      case ChangeKind::BitsReduced: finding.bits = model.ContainerBits() - params.clearedBits; break;
      // The copy's frames before the offset cover nothing of the master: with 1000 master frames,
      // 900 copy frames and an offset of 10, 890 are covered and 110 missing.
      case ChangeKind::Truncated: finding.missingFrames = files.frames(1) - (files.frames(2) - offset); break;
      case ChangeKind::ByteSwapped:
      case ChangeKind::LsbOnly: break;
    }
    findings.push_back(std::move(finding));
  }
  return findings;
}

// The search for an offset at which the copy, changed or not, follows the master, and the
// counting pass at that offset over the differing stretches and the overhang.
std::vector<Finding> Diagnosis::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  // A comparison with few differences never reached the guessing limits, so the guess is made now
  // from whatever was kept.
  if (!count_ && !stopped_) StartCounting();
  if (count_) Flush(*count_);
  const std::int64_t known = comparison.mismatches + comparison.trailingNonZero + comparison.unmatchedLeading(1) +
                             comparison.unmatchedLeading(2);
  if (count_ && !stopped_) {
    // The larger of the two bases is used, so that shares are never overstated against what the
    // comparison itself counted.
    const std::int64_t base = std::max(known, count_->Base());
    const ChangeSet chosen = ChooseFindings(*count_, kLeastExplained, base);
    const std::int64_t alignment = comparison.startFrame(2) - comparison.startFrame(1);
    if (chosen != 0) return Report(chosen, *count_, *model_, base, alignment, files);
  }
  // With nothing counted as different there is nothing to explain; otherwise the offset pass
  // follows, also when counting stopped early.
  if (known == 0) return {};
  return OffsetPass(comparison, files, known);
}

}  // namespace velmaris
