/*
 * Fans one comparison's calls out to a list of watchers, so that the code running the comparison
 * handles a single DifferenceWatcher; each call passes its arguments on unchanged and returns once
 * the last watcher has.
 */
#pragma once

// Several watchers of one comparison, each seeing every call in the order they were added.

#include <vector>

#include "compare/DifferenceWatcher.h"

namespace velmaris {

class DifferenceWatchers final : public DifferenceWatcher {
 public:
  // The list borrows the pointer and never deletes it, so the watcher must outlive the calls made
  // here. Null is not filtered out and would be dereferenced; a watcher added twice gets each call
  // twice.
  void Add(DifferenceWatcher* watcher) { watchers_.push_back(watcher); }
  bool Empty() const { return watchers_.empty(); }

  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override {
    for (DifferenceWatcher* w : watchers_) w->Start(format, masterFrames, copyFrames);
  }
  // The base class has an empty body for this call, so without this override the scale would be
  // dropped silently.
  void CoarserSteps(const StepScale& scale) override {
    for (DifferenceWatcher* w : watchers_) w->CoarserSteps(scale);
  }
  void Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                 std::int64_t masterFrame) override {
    for (DifferenceWatcher* w : watchers_) w->Differing(master, copy, frames, masterFrame);
  }
  void Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) override {
    for (DifferenceWatcher* w : watchers_) w->Overhang(fileNumber, bytes, frames, fileFrame);
  }
  void LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) override {
    for (DifferenceWatcher* w : watchers_) w->LeadIn(fileNumber, bytes, frames, fileFrame);
  }
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override {
    for (DifferenceWatcher* w : watchers_) w->Finish(comparison, files);
  }

 private:
  std::vector<DifferenceWatcher*> watchers_;
};

}  // namespace velmaris
