#pragma once

// The MD5 of each file's sample data, fed by the analysis as it reads the files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Md5.h"
#include "core/PerFile.h"
#include "core/SampleDataObserver.h"

namespace velmaris::cli {

class SampleDataHasher final : public SampleDataObserver {
 public:
  // Nothing where MD5 is not available. With `threads`, each file is hashed on a thread of its
  // own while the analysis reads on, so that the analysis run takes about the time of hashing one file;
  // without, on the caller's thread (folder mode, which runs pairs side by side already).
  static std::unique_ptr<SampleDataHasher> Create(bool threads);
  ~SampleDataHasher() override;
  SampleDataHasher(const SampleDataHasher&) = delete;
  SampleDataHasher& operator=(const SampleDataHasher&) = delete;

  void Start(int fileNumber, const SampleFormat& format, bool bigEndian) override;
  void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) override;
  void End(int fileNumber) override;

  struct Digests {
    std::optional<Md5Digest> data;  // of the sample data as stored
    std::optional<Md5Digest> flac;  // as flac keeps it, for an integer format flac takes
  };
  // Once the analysis run is over: the digests of each file whose sample data were seen to their end.
  PerFile<Digests> Finish();

 private:
  class Lane;
  explicit SampleDataHasher(PerFile<std::unique_ptr<Lane>> lanes);

  PerFile<std::unique_ptr<Lane>> lanes_;
};

}  // namespace velmaris::cli
