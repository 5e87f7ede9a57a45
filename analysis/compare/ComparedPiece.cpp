/*
 * Points one reusable piece at the caller's frames without copying them, so those bytes must stay
 * valid and unchanged until Values has decoded them.
 */
#include "compare/ComparedPiece.h"

#include "core/SampleValues.h"

namespace velmaris {

void ComparedPiece::SetCompared(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                                bool differs, std::int64_t masterFrame, std::int64_t copyFrame) {
  part_ = PiecePart::Compared;
  file_ = 0;
  frames_ = frames;
  differs_ = differs;
  frame_(1) = masterFrame;
  frame_(2) = copyFrame;
  bytes_(1) = master;
  bytes_(2) = copy;
  // Without this reset, Values would hand out the numbers of the piece set before.
  decoded_(1) = decoded_(2) = false;
}

void ComparedPiece::SetAlone(PiecePart part, int fileNumber, const std::uint8_t* bytes, std::size_t frames,
                             bool sound, std::int64_t fileFrame, std::int64_t otherFrame) {
  const int other = fileNumber == 1 ? 2 : 1;
  part_ = part;
  file_ = fileNumber;
  frames_ = frames;
  differs_ = sound;
  frame_(fileNumber) = fileFrame;
  frame_(other) = otherFrame;
  bytes_(fileNumber) = bytes;
  // The null makes Values return null for the file this piece does not hold.
  bytes_(other) = nullptr;
  decoded_(1) = decoded_(2) = false;
}

const double* ComparedPiece::Values(int fileNumber) const {
  if (!bytes_(fileNumber)) return nullptr;
  std::vector<double>& values = values_(fileNumber);
  if (!decoded_(fileNumber)) {
    // 1024 stereo frames give 2048 values. The vector is reused from piece to piece, so pointers
    // returned for an earlier one must not be kept.
    values.resize(Samples());
    DecodeSamples(bytes_(fileNumber), values.size(), format_, values.data());
    decoded_(fileNumber) = true;
  }
  return values.data();
}

}  // namespace velmaris
