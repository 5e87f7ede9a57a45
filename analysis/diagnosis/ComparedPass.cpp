#include "diagnosis/ComparedPass.h"

#include <algorithm>
#include <cstring>

#include "compare/CompareKernel.h"
#include "compare/ComparisonResult.h"
#include "core/SampleCodec.h"
#include "diagnosis/FindingList.h"
#include "diagnosis/ListingRule.h"

namespace velmaris {

using diagnosis::kLeastExplained;
using diagnosis::kMostUnexplained;
using diagnosis::SwappedChannel;
using diagnosis::WithOneStepTolerance;
using diagnosis::WithoutAlignment;

namespace {

// The candidates are guessed from this many samples of the base, or from this much data.
constexpr std::int64_t kGuessSamples = 4096;
constexpr std::size_t kGuessBytes = 1 << 20;
// Candidates that explain less of the samples they were guessed from are not counted on.
constexpr double kWorthCounting = 0.2;

}  // namespace

ComparedPass::ComparedPass(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames,
                           std::size_t batchSamples)
    : format_(format),
      channels_(static_cast<std::size_t>(std::max(format.channels, 1))),
      sampleBytes_(std::max<std::size_t>(format.SampleBytes(), 1)),
      upperBase_(static_cast<std::int64_t>(channels_) * std::max<std::int64_t>({masterFrames, copyFrames, 0})),
      applicable_(ChangeModel(format, {}).Applicable()),
      batch_(batchSamples),
      channelOf_(channels_) {}

ComparedPass::~ComparedPass() = default;

namespace {

// A piece as the comparison hands it on: its values decoded where the count asks for them.
PieceSamples Live(const ComparedPiece& piece) {
  const int first = piece.Part() == PiecePart::Compared ? 1 : piece.File();
  return {piece.Bytes(first), piece.Part() == PiecePart::Compared ? piece.Bytes(2) : nullptr, piece.Frames(),
          [&piece, first](int side) { return piece.Values(side == 1 ? first : 2); }};
}

PieceSamples Kept(const KeptPiece& piece) {
  return {piece.first.data(), piece.second.data(), piece.frames,
          [&piece](int side) { return side == 1 ? piece.firstValues.data() : piece.secondValues.data(); }};
}

std::vector<std::uint8_t> BytesOf(const ComparedPiece& piece, int n) {
  const std::size_t size = piece.Samples() * piece.Format().SampleBytes();
  return {piece.Bytes(n), piece.Bytes(n) + size};
}

std::vector<double> ValuesOf(const ComparedPiece& piece, int n) {
  return {piece.Values(n), piece.Values(n) + piece.Samples()};
}

}  // namespace

void ComparedPass::Piece(const ComparedPiece& piece) {
  switch (piece.Part()) {
    case PiecePart::Compared: return Differing(piece);
    case PiecePart::Overhang: return Unmatched(Part::Overhang, piece);
    case PiecePart::LeadIn: return Unmatched(Part::LeadIn, piece);
  }
}

void ComparedPass::Differing(const ComparedPiece& piece) {
  const std::size_t frames = piece.Frames();
  stretches_.Add(piece.Frame(1), frames);
  if (stopped_) return;
  if (count_) {
    FillCompared(*count_, Live(piece));
    CheckProgress();
    return;
  }
  const std::int64_t base = DifferingSamples(piece.Bytes(1), piece.Bytes(2), frames * channels_, sampleBytes_);
  Keep({Part::Compared, 1, piece.Frame(1), frames, BytesOf(piece, 1), BytesOf(piece, 2), ValuesOf(piece, 1),
        ValuesOf(piece, 2)},
       base);
}

void ComparedPass::Unmatched(Part part, const ComparedPiece& piece) {
  if (stopped_) return;
  const int n = piece.File();
  const std::int64_t base =
      SoundSamples(piece.Bytes(n), piece.Frames() * channels_, sampleBytes_, SilenceOf(format_));
  if (part == Part::LeadIn) leadInBase_ += base;
  if (count_) {
    FillUnmatched(*count_, part, n, Live(piece));
    CheckProgress();
    return;
  }
  Keep({part, n, piece.Frame(n), piece.Frames(), BytesOf(piece, n), {}, ValuesOf(piece, n), {}}, base);
}

void ComparedPass::Keep(KeptPiece piece, std::int64_t baseSamples) {
  pendingBytes_ += piece.first.size() + piece.second.size();
  pendingMasterOverhang_ = pendingMasterOverhang_ || (piece.part == Part::Overhang && piece.file == 1);
  pending_.push_back(std::move(piece));
  pendingBase_ += baseSamples;
  if (pendingBase_ >= kGuessSamples || pendingBytes_ >= kGuessBytes) StartCounting();
}

// The frames of the compared pieces kept so far that hold a sample of the base.
EstimateFrames ComparedPass::PendingFrames() {
  EstimateFrames frames;
  frames.channels = channels_;
  for (const KeptPiece& piece : pending_) {
    if (piece.part != Part::Compared) continue;
    const std::vector<double>& first = piece.firstValues;
    const std::vector<double>& second = piece.secondValues;
    for (std::size_t f = 0; f < piece.frames; ++f) {
      bool any = false;
      const std::size_t from = f * channels_;
      for (std::size_t ch = 0; ch < channels_; ++ch) {
        const std::size_t at = (from + ch) * sampleBytes_;
        const bool differs = std::memcmp(piece.first.data() + at, piece.second.data() + at, sampleBytes_) != 0;
        frames.differs.push_back(differs ? 1 : 0);
        any = any || differs;
      }
      if (!any) {
        frames.differs.resize(frames.differs.size() - channels_);
        continue;
      }
      frames.master.insert(frames.master.end(), first.begin() + static_cast<std::ptrdiff_t>(from),
                           first.begin() + static_cast<std::ptrdiff_t>(from + channels_));
      frames.copy.insert(frames.copy.end(), second.begin() + static_cast<std::ptrdiff_t>(from),
                         second.begin() + static_cast<std::ptrdiff_t>(from + channels_));
    }
  }
  return frames;
}

void ComparedPass::StartCounting() {
  const Candidates candidates = EstimateChanges(PendingFrames(), format_, WithoutAlignment(applicable_));
  model_ = std::make_unique<ChangeModel>(format_, candidates.params);
  const ChangeSet truncated = pendingMasterOverhang_ ? Bit(ChangeKind::Truncated) : 0;

  // Of the candidates, those that the first pieces bear out.
  CombinationCount trial(*model_, candidates.kinds | truncated);
  for (const KeptPiece& piece : pending_) Fill(trial, piece);
  batch_.Flush(trial);
  // Where the best combination explains little of the first samples, the list will be empty all
  // but certainly: counting the rest against it would only cost time.
  ChangeSet chosen = ChooseFindings(trial, 0, trial.Base());
  if (static_cast<double>(trial.Explained(chosen)) < kWorthCounting * static_cast<double>(trial.Base())) {
    chosen = 0;
  }
  chosen = WithOneStepTolerance(chosen, applicable_);

  count_ = std::make_unique<CombinationCount>(*model_, chosen | truncated);
  for (const KeptPiece& piece : pending_) Fill(*count_, piece);
  batch_.Flush(*count_);
  pending_.clear();
  pending_.shrink_to_fit();
  CheckProgress();
}

void ComparedPass::Fill(CombinationCount& target, const KeptPiece& piece) {
  if (piece.part == Part::Compared) return FillCompared(target, Kept(piece));
  FillUnmatched(target, piece.part, piece.file, Kept(piece));
}

void ComparedPass::CheckProgress() {
  const auto most = static_cast<double>(upperBase_ + leadInBase_);
  if (static_cast<double>(count_->LeastUnexplained()) > kMostUnexplained * most) {
    stopped_ = true;
  }
}

// Compared frames as the comparison paired them: each differing sample, with its swapped
// partner. Integer pieces where most samples differ go into the batch whole, each marked whether
// it is of the base, so that they cost a few vector passes; elsewhere only the samples that differ.
void ComparedPass::FillCompared(CombinationCount& target, const PieceSamples& piece) {
  const std::uint8_t* master = piece.first;
  const std::uint8_t* copy = piece.second;
  const std::size_t frames = piece.frames;
  if (target.Kinds() == 0) {
    // Nothing can explain these: only how many they are counts.
    return target.CountUnexplained(DifferingSamples(master, copy, frames * channels_, sampleBytes_));
  }
  if (frames == kFramesPerBlock && target.Stereo16Direct()) return target.CountStereo16(master, copy);
  const std::size_t samples = frames * channels_;
  const double* first = piece.values(1);
  const double* second = piece.values(2);
  const bool byBits = model_->IsFloat();
  bool whole = false;
  if (!byBits && samples >= 64 && samples <= batch_.Capacity()) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < samples; ++i) differing += first[i] != second[i];
    whole = 4 * differing >= samples;
  }
  // Integers differ exactly where their values do; floats by their bits (-0.0, NaN payloads).
  const auto differs = [&](std::size_t i) {
    return byBits ? std::memcmp(master + i * sampleBytes_, copy + i * sampleBytes_, sampleBytes_) != 0
                  : first[i] != second[i];
  };
  const std::uint16_t* channelOf = channelOf_.For(samples);
  const ChangeParams& params = model_->Params();
  const auto entry = [&](std::size_t i, std::size_t pairing) {
    const std::size_t channel = channelOf[i];
    const std::size_t from = pairing == 0 ? i : i - channel + SwappedChannel(params, channel);
    return BatchEntry{first[from], second[i], false, channel};
  };
  if (Has(target.Kinds(), ChangeKind::ChannelsSwapped)) {
    batch_.Fill<2>(target, samples, whole, differs, entry);
  } else {
    batch_.Fill<1>(target, samples, whole, differs, entry);
  }
}

// Frames of `fileNumber` that the comparison paired with nothing. Past the copy's end, a master
// sample has lost its partner; a copy sample behind the master's end, and a lead-in sample in
// front of its file's start, never had one.
void ComparedPass::FillUnmatched(CombinationCount& target, Part part, int fileNumber, const PieceSamples& piece) {
  const std::uint8_t* bytes = piece.first;
  const bool lost = part == Part::Overhang && fileNumber == 1;
  if (lost) target.Include(ChangeKind::Truncated);
  const std::size_t samples = piece.frames * channels_;
  const double* first = piece.values(1);
  const SilenceRule silence = SilenceOf(format_);
  const bool master = fileNumber == 1;
  const std::uint16_t* channelOf = channelOf_.For(samples);
  const ChangeParams& params = model_->Params();
  const auto sounds = [&](std::size_t i) { return !IsSilent(bytes + i * sampleBytes_, sampleBytes_, silence); };
  const auto entry = [&](std::size_t i, std::size_t pairing) {
    const std::size_t channel = channelOf[i];
    const std::size_t copyChannel = pairing == 1 && master ? SwappedChannel(params, channel) : channel;
    return BatchEntry{master ? first[i] : 0, master ? 0 : first[i], lost, copyChannel};
  };
  batch_.Fill<2>(target, samples, false, sounds, entry);
}

std::int64_t CountedBase(const ComparisonResult& comparison) {
  return comparison.mismatches + comparison.trailingNonZero + comparison.unmatchedLeading(1) +
         comparison.unmatchedLeading(2);
}

std::optional<std::vector<Finding>> ComparedPass::Finish(const ComparisonResult& comparison,
                                                         const WatchedFiles& files) {
  if (!count_ && !stopped_) StartCounting();
  if (count_) batch_.Flush(*count_);
  const std::int64_t known = CountedBase(comparison);
  if (count_ && !stopped_) {
    const std::int64_t base = std::max(known, count_->Base());
    const ChangeSet chosen = ChooseFindings(*count_, kLeastExplained, base);
    const std::int64_t alignment = comparison.startFrame(2) - comparison.startFrame(1);
    if (chosen != 0) return ListFindings(chosen, *count_, *model_, base, alignment, files);
  }
  if (known == 0) return std::vector<Finding>{};
  return std::nullopt;
}

}  // namespace velmaris
