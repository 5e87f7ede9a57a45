/*
 * Passes the events of one comparison on to a first pass and keeps the findings that result. Start
 * creates that pass and Finish uses it up, so events outside the two are dropped. When the first
 * pass gives no result, Finish asks a second pass that tries other offsets.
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
  // Otherwise a pair that is never finished would show the findings of the one before.
  findings_.reset();
}

void DiagnosisWatcher::Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                                 std::int64_t masterFrame) {
  if (compared_) compared_->Differing(master, copy, frames, masterFrame);
}

void DiagnosisWatcher::Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames,
                                std::int64_t fileFrame) {
  if (compared_) compared_->Overhang(fileNumber, bytes, frames, fileFrame);
}

void DiagnosisWatcher::LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames,
                              std::int64_t fileFrame) {
  if (compared_) compared_->LeadIn(fileNumber, bytes, frames, fileFrame);
}

void DiagnosisWatcher::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  if (!compared_) return;
  findings_ = compared_->Finish(comparison, files);
  // Only a missing result leads on to the second pass; an empty list counts as an answer.
  if (!findings_) {
    findings_ = OffsetPassFindings({*format_, comparison, files, compared_->Applicable(), CountedBase(comparison),
                                    compared_->Stretches(), limits_});
  }
  // Released last, because the second pass takes its applicable kinds and stretches from it.
  compared_.reset();
}

}  // namespace velmaris
