#pragma once

// Several observers of the files' sample data (the MD5s and the digests), each seeing every call
// in the order they were added.

#include <vector>

#include "core/SampleDataObserver.h"

namespace velmaris::cli {

class SampleDataObservers final : public SampleDataObserver {
 public:
  void Add(SampleDataObserver* observer) {
    if (observer) observers_.push_back(observer);
  }
  bool Empty() const { return observers_.empty(); }

  void Start(int fileNumber, const SampleFormat& format, bool bigEndian) override {
    for (SampleDataObserver* o : observers_) o->Start(fileNumber, format, bigEndian);
  }
  void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) override {
    for (SampleDataObserver* o : observers_) o->Data(fileNumber, bytes, size);
  }
  void End(int fileNumber) override {
    for (SampleDataObserver* o : observers_) o->End(fileNumber);
  }

 private:
  std::vector<SampleDataObserver*> observers_;
};

}  // namespace velmaris::cli
