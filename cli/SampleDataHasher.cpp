#include "SampleDataHasher.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FlacDigest.h"

namespace velmaris::cli {

namespace {

// The file layer's reads are gathered into pieces of this size before they go to the thread,
// so that the thread wakes a few hundred times for a long file rather than thousands.
constexpr std::size_t kPieceBytes = 512 * 1024;
// Pieces of one file waiting for its thread: with the one filled and the one hashed, 3 MiB.
constexpr std::size_t kMostWaiting = 4;

}  // namespace

// One file's digest. On a thread, the pieces are copied into a short queue: the analysis may
// reuse its buffer as soon as Data returns.
class SampleDataHasher::Lane {
 public:
  Lane(Md5 md5, bool thread) : md5_(std::move(md5)) {
    if (thread) thread_ = std::thread([this] { Work(); });
  }

  ~Lane() { Close(); }

  // Before the first Data, so that the thread sees it with the first piece.
  void Start(const SampleFormat& format, bool bigEndian) {
    sameAsStored_ = FlacDigest::SameAsStored(format, bigEndian);
    if (!sameAsStored_ && FlacDigest::Applies(format)) {
      if (std::optional<Md5> md5 = Md5::Start()) flac_.emplace(format, bigEndian, std::move(*md5));
    }
  }
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  void Data(const std::uint8_t* bytes, std::size_t size) {
    if (!thread_.joinable()) return Hash(bytes, size);
    while (size > 0) {
      if (filling_.capacity() == 0) filling_ = TakeSpare();
      const std::size_t take = std::min(size, kPieceBytes - filling_.size());
      filling_.insert(filling_.end(), bytes, bytes + take);
      bytes += take;
      size -= take;
      if (filling_.size() == kPieceBytes) Hand();
    }
  }

  void End() {
    if (!filling_.empty()) Hand();
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }

  Digests Finish() {
    Close();
    if (!ended_) return {};
    Digests digests{md5_.Finish(), std::nullopt};
    digests.flac = sameAsStored_ ? digests.data : flac_ ? flac_->Finish() : std::nullopt;
    return digests;
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
      if (waiting_.empty()) return;
      std::vector<std::uint8_t> piece = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      changed_.notify_all();
      Hash(piece.data(), piece.size());
      lock.lock();
      spare_.push_back(std::move(piece));
    }
  }

  void Hash(const std::uint8_t* bytes, std::size_t size) {
    md5_.Update(bytes, size);
    if (flac_) flac_->Update(bytes, size);
  }

  // An empty piece with room for kPieceBytes, once fewer than kMostWaiting wait.
  std::vector<std::uint8_t> TakeSpare() {
    std::vector<std::uint8_t> piece;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
      if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    piece.clear();
    piece.reserve(kPieceBytes);
    return piece;
  }

  void Hand() {
    {
      const std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(filling_));
    }
    filling_ = {};
    changed_.notify_all();
  }

  // Hashes what is still waiting and ends the thread.
  void Close() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  Md5 md5_;
  bool sameAsStored_ = false;       // the flac digest is md5_'s
  std::optional<FlacDigest> flac_;  // where flac hashes other bytes than those stored
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> waiting_;
  std::vector<std::vector<std::uint8_t>> spare_;  // pieces hashed, kept for their memory
  std::vector<std::uint8_t> filling_;             // the caller's side only
  bool closed_ = false;
  bool ended_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

std::unique_ptr<SampleDataHasher> SampleDataHasher::Create(bool threads) {
  PerFile<std::unique_ptr<Lane>> lanes;
  for (int n : {1, 2}) {
    std::optional<Md5> md5 = Md5::Start();
    if (!md5) return nullptr;
    lanes(n) = std::make_unique<Lane>(std::move(*md5), threads);
  }
  return std::unique_ptr<SampleDataHasher>(new SampleDataHasher(std::move(lanes)));
}

SampleDataHasher::SampleDataHasher(PerFile<std::unique_ptr<Lane>> lanes) : lanes_(std::move(lanes)) {}

SampleDataHasher::~SampleDataHasher() = default;

void SampleDataHasher::Start(int fileNumber, const SampleFormat& format, bool bigEndian) {
  lanes_(fileNumber)->Start(format, bigEndian);
}

void SampleDataHasher::Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) {
  lanes_(fileNumber)->Data(bytes, size);
}

void SampleDataHasher::End(int fileNumber) { lanes_(fileNumber)->End(); }

PerFile<SampleDataHasher::Digests> SampleDataHasher::Finish() {
  PerFile<Digests> digests;
  for (int n : {1, 2}) digests(n) = lanes_(n)->Finish();
  return digests;
}

}  // namespace velmaris::cli
