#include "diagnosis/DiagnosisWatcher.h"

#include "diagnosis/Diagnosis.h"

namespace velmaris {

DiagnosisWatcher::DiagnosisWatcher() = default;
DiagnosisWatcher::~DiagnosisWatcher() = default;

void DiagnosisWatcher::Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) {
  diagnosis_ = std::make_unique<Diagnosis>(format, masterFrames, copyFrames);
  findings_.reset();
}

void DiagnosisWatcher::Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                                 std::int64_t masterFrame) {
  if (diagnosis_) diagnosis_->Differing(master, copy, frames, masterFrame);
}

void DiagnosisWatcher::Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames,
                                std::int64_t fileFrame) {
  if (diagnosis_) diagnosis_->Overhang(fileNumber, bytes, frames, fileFrame);
}

void DiagnosisWatcher::LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames,
                              std::int64_t fileFrame) {
  if (diagnosis_) diagnosis_->LeadIn(fileNumber, bytes, frames, fileFrame);
}

void DiagnosisWatcher::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  if (!diagnosis_) return;
  findings_ = diagnosis_->Finish(comparison, files);
  diagnosis_.reset();
}

}  // namespace velmaris
