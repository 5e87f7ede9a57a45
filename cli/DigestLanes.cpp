#include "DigestLanes.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "FlacSamples.h"

namespace velmaris::cli {

namespace {

// Pieces handed to the threads: a lane wakes a few hundred times for a long file.
constexpr std::size_t kPieceBytes = 512 * 1024;
// Pieces waiting for one lane; the pieces are shared, so the most held is about kMostWaiting + 2.
constexpr std::size_t kMostWaiting = 4;

using Piece = std::shared_ptr<const std::vector<std::uint8_t>>;

}  // namespace

// Pieces the lanes are done with, kept for their memory: a fresh 512 KiB block from malloc is
// mapped and faulted in anew, which cost more than XXH3 itself.
class DigestLanes::PiecePool : public std::enable_shared_from_this<PiecePool> {
 public:
  std::shared_ptr<std::vector<std::uint8_t>> Take() {
    std::unique_ptr<std::vector<std::uint8_t>> piece;
    {
      const std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!piece) piece = std::make_unique<std::vector<std::uint8_t>>();
    piece->clear();
    piece->reserve(kPieceBytes);
    // The last lane to let go of the piece gives it back; the pool lives as long as any piece.
    return {piece.release(), [pool = shared_from_this()](std::vector<std::uint8_t>* done) {
              const std::lock_guard lock(pool->mutex_);
              pool->spare_.emplace_back(done);
            }};
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> spare_;
};

// One digest: the pieces in its queue, turned into the digest's form on its own thread.
class DigestLanes::Lane {
 public:
  Lane(std::unique_ptr<Digest> digest, DigestAlgorithm algorithm, bool thread)
      : digest_(std::move(digest)), algorithm_(algorithm) {
    if (thread) thread_ = std::thread([this] { Work(); });
  }
  ~Lane() { Close(); }
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  void StartSamples(const SampleFormat& format, bool bigEndian) {
    if (FlacSamples::Applies(format) && !FlacSamples::SameAsStored(format, bigEndian)) {
      flac_.emplace(format, bigEndian);
    } else if (format.type == SampleType::Float && bigEndian) {
      swapWidth_ = format.SampleBytes();
    }
  }

  // Waits while the queue is full.
  void Take(const Piece& piece) {
    if (!thread_.joinable()) return Hash(*piece);
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
      waiting_.push_back(piece);
    }
    changed_.notify_all();
  }

  DigestAlgorithm Algorithm() const { return algorithm_; }

  std::optional<std::string> Finish() {
    Close();
    return digest_->FinishHex();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
      if (waiting_.empty()) return;
      const Piece piece = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      changed_.notify_all();
      Hash(*piece);
      lock.lock();
    }
  }

  void Hash(const std::vector<std::uint8_t>& bytes) {
    const auto sink = [this](const std::uint8_t* out, std::size_t size) { digest_->Update(out, size); };
    if (flac_) return flac_->Convert(bytes.data(), bytes.size(), sink);
    if (swapWidth_ == 0) return sink(bytes.data(), bytes.size());
    // Big-endian floats (RIFX), little-endian as every other file stores them; pieces hold whole samples.
    swapped_.assign(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at + swapWidth_ <= swapped_.size(); at += swapWidth_) {
      std::reverse(swapped_.begin() + static_cast<std::ptrdiff_t>(at),
                   swapped_.begin() + static_cast<std::ptrdiff_t>(at + swapWidth_));
    }
    sink(swapped_.data(), swapped_.size());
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

  std::unique_ptr<Digest> digest_;
  DigestAlgorithm algorithm_;
  std::optional<FlacSamples> flac_;  // where flac's form is other than the bytes stored
  std::size_t swapWidth_ = 0;
  std::vector<std::uint8_t> swapped_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> waiting_;
  bool closed_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

DigestLanes::DigestLanes(const std::vector<DigestAlgorithm>& algorithms, bool threads)
    : pool_(std::make_shared<PiecePool>()) {
  for (DigestAlgorithm algorithm : DigestsInOrder(algorithms)) {
    if (std::unique_ptr<Digest> digest = Digest::Start(algorithm)) {
      lanes_.push_back(std::make_unique<Lane>(std::move(digest), algorithm, threads));
    }
  }
}

DigestLanes::~DigestLanes() = default;

void DigestLanes::StartSamples(const SampleFormat& format, bool bigEndian) {
  const bool floats = format.type == SampleType::Float;
  refused_ = !floats && !FlacSamples::Applies(format) && !FlacSamples::SameAsStored(format, bigEndian);
  for (const std::unique_ptr<Lane>& lane : lanes_) lane->StartSamples(format, bigEndian);
}

void DigestLanes::Feed(const std::uint8_t* bytes, std::size_t size) {
  if (refused_ || lanes_.empty()) return;
  while (size > 0) {
    if (!filling_) filling_ = pool_->Take();
    const std::size_t take = std::min(size, kPieceBytes - filling_->size());
    filling_->insert(filling_->end(), bytes, bytes + take);
    bytes += take;
    size -= take;
    if (filling_->size() == kPieceBytes) Hand();
  }
}

void DigestLanes::Hand() {
  const Piece piece = std::move(filling_);
  filling_.reset();
  for (const std::unique_ptr<Lane>& lane : lanes_) lane->Take(piece);
}

void DigestLanes::End() {
  if (filling_ && !filling_->empty()) Hand();
  ended_ = true;
}

std::map<DigestAlgorithm, std::string> DigestLanes::Finish() {
  std::map<DigestAlgorithm, std::string> digests;
  for (const std::unique_ptr<Lane>& lane : lanes_) {
    std::optional<std::string> hex = lane->Finish();
    if (ended_ && !refused_ && hex) digests.emplace(lane->Algorithm(), std::move(*hex));
  }
  return digests;
}

}  // namespace velmaris::cli
