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
  void CoarserSteps(const StepScale& scale) override {
    for (DifferenceWatcher* w : watchers_) w->CoarserSteps(scale);
  }
  bool WantsEveryPiece() const override {
    for (const DifferenceWatcher* w : watchers_) {
      if (w->WantsEveryPiece()) return true;
    }
    return false;
  }
  // A piece that makes the pair different goes to every watcher, any other only to those that ask.
  void Piece(const ComparedPiece& piece) override {
    for (DifferenceWatcher* w : watchers_) {
      if (piece.Differs() || w->WantsEveryPiece()) w->Piece(piece);
    }
  }
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override {
    for (DifferenceWatcher* w : watchers_) w->Finish(comparison, files);
  }

 private:
  std::vector<DifferenceWatcher*> watchers_;
};

}  // namespace velmaris
