#include "DeltaFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "compare/ComparisonResult.h"
#include "compare/FrameReader.h"
#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

constexpr std::size_t kFramesAtOnce = 4096;

struct SndfileClose {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// Whether a - b came out of the subtraction exactly (Knuth's two-sum error term is zero).
bool Exact(double a, double b, double difference) {
  const double bb = difference - a;
  return (a - (difference - bb)) + (-b - bb) == 0;
}

std::int64_t ComparedFrames(const ComparisonResult& c) {
  return c.framesCompared + (c.firstFramesCounted ? 1 : 0);
}

}  // namespace

void DeltaFile::Start(const SampleFormat& format, std::int64_t, std::int64_t) { format_ = format; }

void DeltaFile::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  written_ = Write(comparison, &files);
}

bool DeltaFile::Write(const ComparisonResult& comparison, const WatchedFiles* files) {
  const bool wide = format_.type == SampleType::Float || format_.containerBits > 16;
  SF_INFO info{};
  info.samplerate = static_cast<int>(format_.sampleRate);
  info.channels = format_.channels;
  info.format = SF_FORMAT_RF64 | (wide ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
  std::unique_ptr<SNDFILE, SndfileClose> out(sf_open_fd(file_.Descriptor(), SFM_WRITE, &info, SF_FALSE));
  if (!out) {
    error_ = sf_strerror(nullptr);
    return false;
  }
  // Plain WAV where the file stays below 4 GiB, RF64 past it.
  sf_command(out.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  const double fullScale = format_.type == SampleType::Float ? 1.0 : std::ldexp(1.0, format_.containerBits - 1);
  const auto channels = static_cast<std::size_t>(format_.channels);
  std::vector<double> delta(kFramesAtOnce * channels);
  std::vector<std::uint8_t> bytes;
  std::vector<double> master;
  std::vector<double> copy;
  std::optional<FrameReader> readers[2];
  if (files) {
    readers[0].emplace(*files->file(1), files->dataOffset(1), files->frames(1), format_);
    readers[1].emplace(*files->file(2), files->dataOffset(2), files->frames(2), format_);
  }
  const std::int64_t frames = ComparedFrames(comparison);
  for (std::int64_t done = 0; done < frames;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, kFramesAtOnce));
    std::fill(delta.begin(), delta.end(), 0.0);
    if (files) {
      readers[0]->ReadValues(comparison.startFrame(1) + done, count, bytes, master);
      readers[1]->ReadValues(comparison.startFrame(2) + done, count, bytes, copy);
      for (std::size_t i = 0; i < count * channels; ++i) {
        const double difference = copy[i] - master[i];
        if (wide && std::isfinite(difference) && !Exact(copy[i], master[i], difference)) ++rounded_;
        delta[i] = difference / fullScale;
      }
    }
    if (sf_writef_double(out.get(), delta.data(), static_cast<sf_count_t>(count)) !=
        static_cast<sf_count_t>(count)) {
      error_ = sf_strerror(out.get());
      return false;
    }
    done += static_cast<std::int64_t>(count);
  }
  return true;
}

std::vector<std::string> DeltaFile::Complete(const ComparisonResult* comparison, bool identical) {
  std::vector<std::string> lines;
  const bool compared = comparison && ComparedFrames(*comparison) > 0;
  if (compared && !written_ && error_.empty() && identical) written_ = Write(*comparison, nullptr);
  if (!error_.empty()) return {"the difference file was not written: " + error_};
  if (!written_) {
    return {compared ? "the difference file was not written: the pair was not compared to its end"
                     : "the difference file was not written: no frame was compared"};
  }
  std::string reason;
  if (!file_.Commit(&reason)) return {"the difference file was not written: " + reason};
  if (rounded_ > 0)
    lines.push_back(IntToText(rounded_) + " differences rounded to fit float 64 in the difference file");
  return lines;
}

}  // namespace velmaris::cli
