/*
 * Carries one pair from Start through Piece to Finish, and runs a second pass at another offset
 * where the first returns no value.
 */
#include "diagnosis/DiagnosisWatcher.h"

#include "diagnosis/ComparedPass.h"
#include "diagnosis/OffsetPass.h"

namespace velmaris {

DiagnosisWatcher::DiagnosisWatcher(const DiagnosisLimits& limits) : limits_(limits) {}
DiagnosisWatcher::~DiagnosisWatcher() = default;

void DiagnosisWatcher::Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) {
  format_ = format;
  compared_ = std::make_unique<ComparedPass>(format, masterFrames, copyFrames, limits_.batchSamples);
  findings_.reset();
}

void DiagnosisWatcher::Piece(const ComparedPiece& piece) {
  if (compared_) compared_->Piece(piece);
}

void DiagnosisWatcher::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  if (!compared_) return;
  findings_ = compared_->Finish(comparison, files);
  // An empty list is a settled answer and is kept; only a missing value leads to the offset pass.
  if (!findings_) {
    findings_ = OffsetPassFindings({*format_, comparison, files, compared_->Applicable(), CountedBase(comparison),
                                    compared_->Stretches(), limits_});
  }
  // Dropped only now, since the offset pass reads its stretches; later pieces are ignored until
  // the next Start.
  compared_.reset();
}

}  // namespace velmaris
