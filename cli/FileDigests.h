#pragma once

// The digests of a file for --digest and the manifests: of its audio, the samples in one form
// whatever the file stores (DigestLanes.h), so that a WAV and its FLAC, WavPack, AIFF, W64 and
// CAF copies have the same; and of the whole file, as sha256sum gives it. Both come from the
// file's own bytes: its samples as the file layer reads them, never values converted for a pair.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Digest.h"
#include "core/PerFile.h"
#include "core/SampleDataObserver.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {
class ContainerReader;
}

namespace velmaris::cli {

class DigestLanes;

// Hex digests by algorithm; an algorithm is missing where its digest could not be made (the
// file unreadable to its end, a sample format with no audio digest, a library without it).
struct FileDigests {
  std::map<DigestAlgorithm, std::string> audio;
  std::map<DigestAlgorithm, std::string> file;
};

// A pair's digests, fed by the analysis as it reads the files' sample data. With `threads`,
// each digest of each file runs on a thread of its own beside the comparison, the whole files
// read by threads of their own; without, on the caller's thread (folder mode runs pairs side
// by side already), the whole files read in Finish.
class PairDigests final : public SampleDataObserver {
 public:
  PairDigests(const std::vector<DigestAlgorithm>& algorithms, const PerFile<std::string>& paths, ReadFunction read,
              bool threads);
  ~PairDigests() override;
  PairDigests(const PairDigests&) = delete;
  PairDigests& operator=(const PairDigests&) = delete;

  void Start(int fileNumber, const SampleFormat& format, bool bigEndian) override;
  void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) override;
  void End(int fileNumber) override;

  // Once the analysis run is over.
  PerFile<FileDigests> Finish();

 private:
  class WholeFile;
  PerFile<std::unique_ptr<DigestLanes>> audio_;
  PerFile<std::unique_ptr<WholeFile>> files_;
};

// One file digested alone, as a manifest needs it, through the same reading of its samples.
struct DigestedFile {
  // Empty where the file was read; else why not ("No such file or directory").
  std::string problem;
  // Its form and format, as the report and the JSON name them (container, codec, format, frames).
  DataLayout layout;
  FileDigests digests;
};

// `containers` reads the forms other than RIFF (the command line's forms::LosslessReaders);
// without it only RIFF forms give an audio digest. `threads` as for PairDigests.
DigestedFile DigestFile(const std::string& path, const std::vector<DigestAlgorithm>& algorithms,
                        const ContainerReader* containers, ReadFunction read = {}, bool threads = true);

}  // namespace velmaris::cli
