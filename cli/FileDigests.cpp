/*
 * Hashes audio files twice over, their sample data and their whole bytes, each through a
 * DigestLanes of its own. For a pair, the analysis pushes the samples in through Start, Data and
 * End, while the whole files are read here, on threads begun at construction or else in Finish.
 * For a single file both streams are read here, the samples found through its layout. A stream
 * read here is ended only once it has drained without failure, so a broken read leaves its digests
 * out.
 */
#include "FileDigests.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "DigestLanes.h"
#include "input/FileOpener.h"
#include "input/riff/ChunkLayout.h"
#include "input/riff/WaveHeader.h"

namespace velmaris::cli {

namespace {

// Every byte of the file at `path`, from its first to its last, fed to `lanes`.
void DigestWholeFile(const std::string& path, const ReadFunction& read, DigestLanes& lanes) {
  WavFile file(read);
  std::string reason;
  // The reason is dropped: a failure here shows only as missing whole-file digests.
  if (!file.Open(path, &reason)) return;
  file.Tap(0, [&lanes](const std::uint8_t* bytes, std::size_t size) { lanes.Feed(bytes, size); });
  if (file.DrainTap()) lanes.End();
}

// Whether the reading found sample data to hash, as the analysis run asks before it feeds them.
bool HasSampleData(const DataLayout& layout) {
  return layout.formatUsable && std::none_of(layout.faults.begin(), layout.faults.end(), [](const LayoutFault& f) {
           return f.name == layout_fault::kDataMissing;
         });
}

}  // namespace

// The whole file's digests, read on a thread of their own or, without threads, in Finish.
class PairDigests::WholeFile {
 public:
  WholeFile(const std::vector<DigestAlgorithm>& algorithms, std::string path, ReadFunction read, bool threads)
      : lanes_(algorithms, threads), path_(std::move(path)), read_(std::move(read)) {
    if (threads) thread_ = std::thread([this] { DigestWholeFile(path_, read_, lanes_); });
  }
  ~WholeFile() {
    // Needed where Finish was never called: destroying a std::thread that is still joinable ends
    // the program.
    if (thread_.joinable()) thread_.join();
  }
  // The running thread holds `this`, so the object must stay where it was built.
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  std::map<DigestAlgorithm, std::string> Finish() {
    // Call once: after the join the thread is no longer joinable, and a second call would read the
    // file again into the same lanes.
    if (thread_.joinable()) {
      thread_.join();
    } else {
      DigestWholeFile(path_, read_, lanes_);
    }
    return lanes_.Finish();
  }

 private:
  DigestLanes lanes_;
  std::string path_;
  ReadFunction read_;
  std::thread thread_;  // last: it starts once everything above exists
};

PairDigests::PairDigests(const std::vector<DigestAlgorithm>& algorithms, const PerFile<std::string>& paths,
                         ReadFunction read, bool threads) {
  for (int n : {1, 2}) {
    audio_(n) = std::make_unique<DigestLanes>(algorithms, threads);
    // `read` is copied, not moved, because both files need it.
    files_(n) = std::make_unique<WholeFile>(algorithms, paths(n), read, threads);
  }
}

// Defined here because the unique_ptr members need DigestLanes and WholeFile complete to delete
// them.
PairDigests::~PairDigests() = default;

void PairDigests::Start(int fileNumber, const SampleFormat& format, bool bigEndian) {
  audio_(fileNumber)->StartSamples(format, bigEndian);
}

void PairDigests::Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) {
  audio_(fileNumber)->Feed(bytes, size);
}

void PairDigests::End(int fileNumber) { audio_(fileNumber)->End(); }

PerFile<FileDigests> PairDigests::Finish() {
  PerFile<FileDigests> digests;
  // Without threads, this is where each whole file is read, one after the other.
  for (int n : {1, 2}) digests(n) = {audio_(n)->Finish(), files_(n)->Finish()};
  return digests;
}

namespace {

// The file's sample data, read as the analysis run reads a file of the pair, fed to `lanes`.
void DigestSamples(const std::string& path, const ContainerReader* containers, const ReadFunction& read,
                   DigestedFile& digested, DigestLanes& lanes) {
  std::string reason;
  const std::optional<std::int64_t> length = QueryFileLength(path, &reason);
  WavFile file(read);
  if (!length || !file.Open(path, &reason)) {
    digested.problem = reason;
    return;
  }
  ReadWaveHeader(file);
  const std::optional<DataLayout> decoded = FileOpener(read, containers).OpenDecoded(path, file);
  // The container reader's layout comes first; without one, the chunks are read as they stand in
  // the file.
  digested.layout = decoded ? *decoded : ReadChunkLayout(file, static_cast<std::uint64_t>(*length));
  if (!file.ReadError().empty()) {
    digested.problem = file.ReadError();
    return;
  }
  const DataLayout& layout = digested.layout;
  // No problem is set: the file was read, it just gets no audio digest.
  if (!HasSampleData(layout)) return;
  file.Seek(layout.dataOffset);
  // Keeps chunks behind the samples out of the audio digest: data of 1000 bytes at offset 44 ends
  // at 1044.
  file.LimitTo(layout.dataOffset + layout.dataBytes);
  lanes.StartSamples(layout.format, layout.container == Container::Rifx);
  file.Tap(layout.dataOffset, [&lanes](const std::uint8_t* bytes, std::size_t size) { lanes.Feed(bytes, size); });
  if (file.DrainTap()) {
    lanes.End();
  } else {
    digested.problem = file.ReadError();
  }
}

}  // namespace

DigestedFile DigestFile(const std::string& path, const std::vector<DigestAlgorithm>& algorithms,
                        const ContainerReader* containers, ReadFunction read, bool threads) {
  DigestedFile digested;
  DigestLanes wholeFile(algorithms, threads);
  std::thread fileThread;
  if (threads) fileThread = std::thread([&] { DigestWholeFile(path, read, wholeFile); });
  DigestLanes samples(algorithms, threads);
  DigestSamples(path, containers, read, digested, samples);
  digested.digests.audio = samples.Finish();
  // The lanes are still being fed until the join, so Finish has to wait for it.
  if (fileThread.joinable()) {
    fileThread.join();
  } else {
    DigestWholeFile(path, read, wholeFile);
  }
  digested.digests.file = wholeFile.Finish();
  return digested;
}

}  // namespace velmaris::cli
