#pragma once

// One piece of the comparison as it is handed on: the frames it read of each file, in the pair's
// comparison format, and where they stand in each file. Their values are decoded once, on the
// first ask, for every consumer of the piece.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/PerFile.h"
#include "core/SampleFormat.h"

namespace velmaris {

enum class PiecePart {
  Compared,  // frames of both files side by side, as the alignment paired them
  Overhang,  // frames of the longer file behind the compared part
  LeadIn,    // frames of a file in front of its start frame
};

class ComparedPiece {
 public:
  explicit ComparedPiece(const SampleFormat& format) : format_(format) {}
  ComparedPiece(const ComparedPiece&) = delete;
  ComparedPiece& operator=(const ComparedPiece&) = delete;

  // A compared piece: `frames` frames of each file; `masterFrame` and `copyFrame` number the first.
  void SetCompared(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames, bool differs,
                   std::int64_t masterFrame, std::int64_t copyFrame);
  // Frames of file `fileNumber` alone, the first of them at `fileFrame` in it and at
  // `otherFrame` of the other file as aligned (past its end, or in front of its start).
  void SetAlone(PiecePart part, int fileNumber, const std::uint8_t* bytes, std::size_t frames, bool sound,
                std::int64_t fileFrame, std::int64_t otherFrame);

  PiecePart Part() const { return part_; }
  // The file whose frames an overhang or lead-in piece holds; 0 for a compared piece.
  int File() const { return file_; }
  bool Holds(int fileNumber) const { return file_ == 0 || file_ == fileNumber; }
  std::size_t Frames() const { return frames_; }
  std::size_t Samples() const { return frames_ * static_cast<std::size_t>(format_.channels); }
  // A compared piece: a sample differs. An overhang or lead-in: a sample holds sound.
  bool Differs() const { return differs_; }
  // The frame of file n that the piece's first frame stands at, as the pair is aligned. For an
  // overhang or lead-in, the other file's frame is where it would stand.
  std::int64_t Frame(int fileNumber) const { return frame_(fileNumber); }
  const SampleFormat& Format() const { return format_; }

  // File n's frames as compared, in the comparison format; only where the piece holds file n.
  const std::uint8_t* Bytes(int fileNumber) const { return bytes_(fileNumber); }
  // The same samples as numbers (integers as their signed value, floats as they are).
  const double* Values(int fileNumber) const;

 private:
  SampleFormat format_;
  PiecePart part_ = PiecePart::Compared;
  int file_ = 0;
  std::size_t frames_ = 0;
  bool differs_ = false;
  PerFile<std::int64_t> frame_;
  PerFile<const std::uint8_t*> bytes_;
  mutable PerFile<std::vector<double>> values_;
  mutable PerFile<bool> decoded_;
};

// Sees the pieces of one comparison as it meets them. The pieces that make the pair different
// come always: each compared piece that differs, each piece of the overhang or of a lead-in that
// holds sound. A consumer that asks for every piece gets the equal and silent ones too.
// A consumer that needs one file's own samples as that file stores them, whatever it is paired
// with (a digest), is a SampleDataObserver (core/SampleDataObserver.h) instead.
class PieceConsumer {
 public:
  virtual ~PieceConsumer() = default;
  virtual bool WantsEveryPiece() const { return false; }
  virtual void Piece(const ComparedPiece& piece) = 0;
};

}  // namespace velmaris
