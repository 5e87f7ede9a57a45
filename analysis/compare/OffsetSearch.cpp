#include "compare/OffsetSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compare/CompareKernel.h"
#include "compare/FrameReader.h"
#include "core/SampleCodec.h"

namespace velmaris {

namespace {

// A lengthened probe stops growing here, so that memory stays small for any format: the probe
// takes at most 2 MiB, its table 1 MiB.
constexpr std::size_t kMaxProbeBytes = std::size_t{2} << 20;
constexpr std::int64_t kMaxProbeFrames = std::int64_t{1} << 18;
// Bytes taken per read while streaming, in whole frames.
constexpr std::size_t kReadBytes = 64 * 1024;

std::size_t ReadFramesFor(std::size_t frameBytes) { return std::max<std::size_t>(1, kReadBytes / frameBytes); }

FrameReader Reader(const SearchSource& source, const SampleFormat& format) {
  return FrameReader(*source.file, source.dataOffset, std::clamp<std::int64_t>(source.frames, 0, kFrameLimit),
                     format, source.stored);
}

class FrameCompare {
 public:
  explicit FrameCompare(std::size_t frameBytes) : frameBytes_(frameBytes) {}
  // The common 4-byte frame as a fixed-size compare, which the compiler turns into one load.
  bool Equal(const std::uint8_t* a, const std::uint8_t* b) const {
    if (frameBytes_ == 4) return std::memcmp(a, b, 4) == 0;
    return std::memcmp(a, b, frameBytes_) == 0;
  }

 private:
  std::size_t frameBytes_;
};

// Frames of one file with the Knuth-Morris-Pratt table over them: border_[i] is the length of
// the longest proper prefix of frames 0..i that is also their suffix.
class Probe {
 public:
  explicit Probe(std::size_t frameBytes) : frameBytes_(frameBytes), compare_(frameBytes) {}

  // Reads `frames` frames of `source` from `start`, fewer where the file ends, and doubles them
  // while they are a shorter stretch repeated, up to `maxFrames`. False where nothing was read.
  bool Load(FrameReader& source, std::int64_t start, std::int64_t frames, std::int64_t maxFrames) {
    if (!source.SeekFrame(start)) return false;
    const std::int64_t available = source.Frames() - start;
    std::int64_t want = std::min(frames, available);
    while (want > Size()) {
      if (!Extend(source, want)) break;
      const std::int64_t period = Size() - border_.back();
      if (2 * period > Size() || Size() >= std::min(maxFrames, available)) break;
      want = std::min({2 * Size(), maxFrames, available});
    }
    return Size() > 0;
  }

  std::int64_t Size() const { return static_cast<std::int64_t>(border_.size()); }

  // One step of the matcher: `matched` frames of the probe matched so far, then `frame`.
  // Returns how many match with it.
  std::int64_t Step(std::int64_t matched, const std::uint8_t* frame) const {
    if (matched == Size()) matched = border_.back();
    while (matched > 0 && !compare_.Equal(At(matched), frame)) matched = border_[Index(matched - 1)];
    return compare_.Equal(At(matched), frame) ? matched + 1 : 0;
  }

 private:
  static std::size_t Index(std::int64_t i) { return static_cast<std::size_t>(i); }
  const std::uint8_t* At(std::int64_t frame) const { return bytes_.data() + Index(frame) * frameBytes_; }

  // Reads frames on up to `frames` in all, and carries the table over them. False where the
  // file held none of them.
  bool Extend(FrameReader& source, std::int64_t frames) {
    const std::size_t had = border_.size();
    const std::size_t want = Index(frames) - had;
    bytes_.resize(Index(frames) * frameBytes_);
    const std::size_t got = source.ReadOn(bytes_.data() + had * frameBytes_, want);
    bytes_.resize((had + got) * frameBytes_);
    for (std::size_t i = had; i < had + got; ++i) {
      std::int64_t border = i == 0 ? 0 : border_[i - 1];
      if (i > 0) {
        while (border > 0 && !compare_.Equal(At(border), At(static_cast<std::int64_t>(i)))) {
          border = border_[Index(border - 1)];
        }
        if (compare_.Equal(At(border), At(static_cast<std::int64_t>(i)))) ++border;
      }
      border_.push_back(static_cast<std::int32_t>(border));
    }
    return got > 0 && source.ReadError().empty();
  }

  std::size_t frameBytes_;
  FrameCompare compare_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::int32_t> border_;  // a probe holds at most 2^18 frames
};

// Streams `text` from frame `first` and calls `onMatch(start)` for each frame `start` <= `last`
// at which the probe's frames begin, in order, until it returns false. `onMatch` may lower
// `last`. False where a read failed.
template <typename OnMatch>
bool Scan(const Probe& probe, FrameReader& text, std::int64_t first, std::int64_t& last, OnMatch onMatch) {
  if (first > last || !text.SeekFrame(first)) return text.ReadError().empty();
  const std::size_t frameBytes = text.FrameBytes();
  const std::size_t readFrames = ReadFramesFor(frameBytes);
  std::vector<std::uint8_t> buffer(readFrames * frameBytes);
  std::int64_t matched = 0;
  std::int64_t frame = first;  // the next frame to read
  while (frame < last + probe.Size()) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(readFrames), last + probe.Size() - frame));
    const std::size_t got = text.ReadOn(buffer.data(), want);
    for (std::size_t i = 0; i < got; ++i) {
      matched = probe.Step(matched, buffer.data() + i * frameBytes);
      if (matched < probe.Size()) continue;
      const std::int64_t start = frame + static_cast<std::int64_t>(i) - probe.Size() + 1;
      if (start > last || !onMatch(start)) return true;
    }
    if (got < want) break;
    frame += static_cast<std::int64_t>(got);
  }
  return text.ReadError().empty();
}

}  // namespace

std::int64_t FirstSoundFrame(const SampleFormat& format, const SearchSource& source) {
  FrameReader reader = Reader(source, format);
  const std::int64_t frames = reader.Frames();
  if (reader.FrameBytes() == 0 || !reader.SeekFrame(0)) return frames;
  std::vector<std::uint8_t> frame(reader.FrameBytes());
  std::int64_t at = 0;
  while (at < frames) {
    at += reader.SkipSilent();
    if (at >= frames || reader.ReadOn(frame.data(), 1) == 0) break;
    if (!IsSilent(frame.data(), frame.size(), reader.Silence())) return at;
    ++at;
  }
  return frames;
}

std::optional<OffsetMatch> FindOffset(const SampleFormat& format, const PerFile<SearchSource>& files,
                                      const OffsetQuery& query) {
  const std::size_t frameBytes = format.FrameBytes();
  if (frameBytes == 0) return std::nullopt;
  FrameReader master = Reader(files(1), format);
  FrameReader copy = Reader(files(2), format);
  const std::int64_t bound = std::clamp<std::int64_t>(query.maxOffsetFrames, 0, kFrameLimit);
  const std::int64_t m = std::clamp<std::int64_t>(query.masterStartFrame, 0, kFrameLimit);
  const std::int64_t firstProbe = std::clamp<std::int64_t>(query.probeFrames, 1, kMaxProbeFrames);
  const std::int64_t maxProbe = std::max(
      firstProbe, std::min<std::int64_t>(kMaxProbeFrames, static_cast<std::int64_t>(kMaxProbeBytes / frameBytes)));
  std::optional<OffsetMatch> best;

  // The master's probe, found in the copy at frame m + offset, for every offset that keeps it
  // at frame 0 or later. Matches come in order of offset: a negative one is bettered by each
  // later one up to the first that is not negative.
  if (m < master.Frames()) {
    Probe probe(frameBytes);
    if (!probe.Load(master, m, firstProbe, maxProbe)) return std::nullopt;
    std::int64_t last = std::min(m + bound, copy.Frames() - probe.Size());
    const bool read = Scan(probe, copy, m - std::min(bound, m), last, [&](std::int64_t start) {
      const std::int64_t offset = start - m;
      best = OffsetMatch{offset, m, start, probe.Size()};
      if (offset >= 0) return false;
      last = std::min(last, m - offset - 1);  // a positive one wins only when nearer
      return true;
    });
    if (!read) return std::nullopt;
  }

  // Offsets below -m put the copy's frame 0 at master frame -offset, inside the master's sound:
  // the copy lacks the master's beginning. Its own opening is looked for in the master instead,
  // at offsets no farther than a match already found.
  const std::int64_t farthest = best ? std::min(bound, best->offsetFrames) : bound;
  if (farthest <= m) return best;
  const std::int64_t c0 = FirstSoundFrame(format, files(2));
  if (c0 >= copy.Frames()) return best;
  Probe probe(frameBytes);
  if (!probe.Load(copy, c0, firstProbe, maxProbe)) return best;
  std::int64_t last = std::min(c0 + farthest, master.Frames() - probe.Size());
  const bool read = Scan(probe, master, c0 + m + 1, last, [&](std::int64_t start) {
    best = OffsetMatch{c0 - start, start, c0, probe.Size()};
    return false;
  });
  return read ? best : std::nullopt;
}

bool OverlapEqual(const SampleFormat& format, const PerFile<SearchSource>& files, std::int64_t masterStart,
                  std::int64_t copyStart) {
  const std::size_t frameBytes = format.FrameBytes();
  if (frameBytes == 0 || masterStart < 0 || copyStart < 0) return false;
  FrameReader master = Reader(files(1), format);
  FrameReader copy = Reader(files(2), format);
  std::int64_t left = std::min(master.Frames() - masterStart, copy.Frames() - copyStart);
  if (left <= 0 || !master.SeekFrame(masterStart) || !copy.SeekFrame(copyStart)) return false;
  const std::size_t readFrames = ReadFramesFor(frameBytes);
  std::vector<std::uint8_t> a(readFrames * frameBytes);
  std::vector<std::uint8_t> b(readFrames * frameBytes);
  while (left > 0) {
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(readFrames), left));
    const std::uint8_t* viewA = master.ViewOn(want, a.data());
    const std::uint8_t* viewB = copy.ViewOn(want, b.data());
    if (master.Eof() || copy.Eof()) return false;
    if (std::memcmp(viewA, viewB, want * frameBytes) != 0) return false;
    left -= static_cast<std::int64_t>(want);
  }
  return master.ReadError().empty() && copy.ReadError().empty();
}

}  // namespace velmaris
