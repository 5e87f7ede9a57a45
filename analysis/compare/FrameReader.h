#pragma once

// Frames of one file's sample data, for every pass that reads them: the comparison and the exact
// search in order, the diagnosis by index. Where the file holds no frame, silence stands in, so
// that the filler never counts as sound (zero bytes are sound in 8-bit unsigned data). A file
// compared by value is read in the pair's common format, its frames converted as they are read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

class FrameReader {
 public:
  // `frames` frames of `format` from byte `dataOffset` of the open `file`; where the file holds
  // them in another format, `stored`, they are converted into `format` (see ValueFormat.h).
  FrameReader(WavFile& file, std::uint64_t dataOffset, std::int64_t frames, const SampleFormat& format,
              const std::optional<SampleFormat>& stored = std::nullopt);

  std::int64_t Frames() const { return frames_; }
  std::size_t FrameBytes() const { return frameBytes_; }
  const SilenceRule& Silence() const { return silenceRule_; }

  // By index: frames [first, first + count) into `out`, which holds count frames; frames outside
  // [0, Frames()) are silence.
  void Read(std::int64_t first, std::size_t count, std::uint8_t* out);
  // The same frames as bytes and as sample values, both vectors sized to fit.
  void ReadValues(std::int64_t first, std::size_t count, std::vector<std::uint8_t>& bytes,
                  std::vector<double>& values);

  // In order: the next frames from where the file stands, up to the file's end (its limit, where
  // one is set), not up to Frames(). The file may stand anywhere to begin with.
  bool SeekFrame(std::int64_t frame) {
    return file_.Seek(dataOffset_ + static_cast<std::uint64_t>(frame) * storedFrameBytes_);
  }
  // `count` frames into `out`; returns how many the file held whole. Past the end Eof() turns true.
  std::size_t ReadOn(std::uint8_t* out, std::size_t count);
  // `count` frames where the file layer holds them in one piece, else copied into `scratch`.
  const std::uint8_t* ViewOn(std::size_t count, std::uint8_t* scratch) {
    if (stored_) return ConvertedView(count, scratch);
    return file_.ViewRecord(count * frameBytes_, scratch, silence_);
  }
  // Reads on over the silent frames the file holds whole, by the file's own silence; returns how many.
  std::int64_t SkipSilent() { return file_.SkipSilentRecords(storedFrameBytes_, storedSilenceRule_); }
  bool Eof() const { return file_.Eof(); }
  const std::string& ReadError() const { return file_.ReadError(); }
  const std::string& ReadErrorKind() const { return file_.ReadErrorKind(); }
  // The frame the next read in order takes: after a failed read, the one it failed at.
  std::int64_t NextFrame() const {
    const std::uint64_t at = file_.Position();
    return at > dataOffset_ ? static_cast<std::int64_t>((at - dataOffset_) / storedFrameBytes_) : 0;
  }

 private:
  const std::uint8_t* ConvertedView(std::size_t count, std::uint8_t* scratch);
  void Convert(const std::uint8_t* raw, std::size_t count, std::uint8_t* out) const;

  WavFile& file_;
  SampleFormat format_;
  std::uint64_t dataOffset_;
  std::int64_t frames_;
  std::size_t frameBytes_;
  std::uint8_t silence_;  // the filler
  SilenceRule silenceRule_;
  std::optional<SampleFormat> stored_;  // where the file's frames are converted
  std::size_t storedFrameBytes_;
  std::uint8_t storedSilence_;
  SilenceRule storedSilenceRule_;
  std::vector<std::uint8_t> raw_;  // the file's own frames before their conversion
};

}  // namespace velmaris
