#include "input/FileLayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "input/riff/SwappedSamples.h"

namespace velmaris {

namespace {

// The kernel copies into a page-aligned piece several times faster than into one that starts a
// few bytes into a page, as a large heap block does. The piece is aligned inside a plain block
// rather than taken from an aligned allocation, so that a freed block fits the next request.
constexpr std::size_t kPieceAlignment = 4096;
constexpr std::size_t kBlockBytes = kFilePieceBytes + kPieceAlignment;
// Blocks of closed files kept for the next files opened on the thread: an analysis opens a few
// at a time, and a fuzz target or a folder opens thousands one after the other.
constexpr std::size_t kBlocksKept = 4;

thread_local bool blockPoolGone = false;

class BlockPool {
 public:
  ~BlockPool() { blockPoolGone = true; }

  std::unique_ptr<std::uint8_t[]> Take() {
    if (free_.empty()) return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kBlockBytes]);
    std::unique_ptr<std::uint8_t[]> block = std::move(free_.back());
    free_.pop_back();
    return block;
  }
  void Give(std::unique_ptr<std::uint8_t[]> block) {
    if (block && free_.size() < kBlocksKept) free_.push_back(std::move(block));
  }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> free_;
};

thread_local BlockPool blockPool;

// A file opened or closed while its thread ends, after the pool, takes and frees a block of its own.
std::unique_ptr<std::uint8_t[]> TakeBlock() {
  if (blockPoolGone) return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kBlockBytes]);
  return blockPool.Take();
}

void GiveBlock(std::unique_ptr<std::uint8_t[]> block) {
  if (!blockPoolGone) blockPool.Give(std::move(block));
}

std::uint8_t* AlignedPiece(std::uint8_t* block) {
  void* start = block;
  std::size_t room = kBlockBytes;
  return static_cast<std::uint8_t*>(std::align(kPieceAlignment, kFilePieceBytes, start, room));
}

// The piece inside `block`, taking a block for it where none is held.
std::uint8_t* HeldPiece(std::unique_ptr<std::uint8_t[]>& block) {
  if (!block) block = TakeBlock();
  return AlignedPiece(block.get());
}

long SystemRead(int fd, void* buffer, std::size_t size) {
#ifdef _WIN32
  return _read(fd, buffer, static_cast<unsigned>(size));
#else
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
#endif
}

void SetReason(std::string* reason, const std::string& text) {
  if (reason) *reason = text;
}

thread_local MemoryFiles* memoryFiles = nullptr;

void CloseDescriptor(int fd) {
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
}

// A descriptor of the regular file at `path`, or -1 with the reason given.
int OpenRegularFile(const std::string& path, std::string* reason) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  // Non-blocking so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
  if (fd < 0) {
    SetReason(reason, std::strerror(errno));
    return -1;
  }
#ifdef _WIN32
  struct _stat64 info {};
  const int statResult = _fstat64(fd, &info);
#else
  struct stat info {};
  const int statResult = ::fstat(fd, &info);
#endif
  if (statResult != 0 || (info.st_mode & S_IFMT) != S_IFREG) {
    SetReason(reason, statResult != 0 ? std::strerror(errno) : "not a regular file");
    CloseDescriptor(fd);
    return -1;
  }
#ifndef _WIN32
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#if defined(POSIX_FADV_SEQUENTIAL)
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
#endif
  return fd;
}

// Where the records of `size` bytes from `at` on that are silent by `silence` end, within `end`.
// Whole groups of 64 bytes are tested eight words at a time, where records tile them.
std::size_t SilentRecordsEnd(const std::uint8_t* data, std::size_t at, std::size_t end, std::size_t size,
                             const SilenceRule& silence) {
  const std::uint64_t fillWord = 0x0101010101010101ull * silence.byte;
  // A float's sign bit, in its top byte, may be set: -0.0 is silent too. A word holds whole
  // samples of 4 or 8 bytes; the mask is laid out in memory order, whatever the host's.
  std::uint8_t valueBytes[8];
  for (std::size_t i = 0; i < sizeof valueBytes; ++i) {
    const bool top = silence.floatBytes != 0 && i % silence.floatBytes == silence.floatBytes - 1;
    valueBytes[i] = top ? 0x7F : 0xFF;
  }
  std::uint64_t valueBits;
  std::memcpy(&valueBits, valueBytes, sizeof valueBits);
  constexpr std::size_t kGroup = 64;
  const bool groups = kGroup % size == 0;
  while (groups && end - at >= kGroup) {
    std::uint64_t any = 0;
    for (std::size_t word = 0; word < kGroup; word += sizeof any) {
      std::uint64_t bits;
      std::memcpy(&bits, data + at + word, sizeof bits);
      any |= (bits ^ fillWord) & valueBits;
    }
    if (any != 0) break;
    at += kGroup;
  }
  while (end - at >= size && IsSilent(data + at, size, silence)) at += size;
  return at;
}

// A file of the system, read through `read` (tests pass one that fails).
class SystemFile : public ByteSource {
 public:
  SystemFile(int fd, const ReadFunction& read) : fd_(fd), read_(read) {}
  ~SystemFile() override { CloseDescriptor(fd_); }
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  long Read(std::uint8_t* buffer, std::size_t size) override {
    const long got = read_(fd_, buffer, size);
    if (got < 0) Fail(errno);
    return got;
  }

  bool Seek(std::uint64_t offset) override {
#ifdef _WIN32
    const auto moved = _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET);
#else
    const auto moved = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
#endif
    return moved >= 0 || Fail(errno);
  }

  SourceFailure Failure() const override { return failure_; }

 private:
  bool Fail(int error) {
    failure_.reason = std::strerror(error);
    return false;
  }

  int fd_;
  const ReadFunction read_;  // a copy: the source may be handed on to a reader's own WavFile
  SourceFailure failure_;
};

// A file held in memory, handed in pieces as the system might.
class MemoryFile : public ByteSource {
 public:
  explicit MemoryFile(const MemoryFiles::Held& held) : held_(held) {}

  long Read(std::uint8_t* buffer, std::size_t size) override {
    if (position_ >= held_.size) return 0;
    const auto take =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, held_.pieceBytes, held_.size - position_}));
    std::memcpy(buffer, held_.bytes + position_, take);
    position_ += take;
    return static_cast<long>(take);
  }

  bool Seek(std::uint64_t offset) override {
    position_ = offset;
    return true;
  }

  SourceFailure Failure() const override { return {}; }

 private:
  MemoryFiles::Held held_;
  std::uint64_t position_ = 0;
};

// Hands the tap the bytes of `inner` as it stores them, for a source above it that changes them
// (RIFX samples turned round): a digest of the data is one of what the file holds.
class StoredBytesTap : public ByteSource {
 public:
  StoredBytesTap(std::unique_ptr<ByteSource> inner, PieceTap& tap) : inner_(std::move(inner)), tap_(tap) {}

  long Read(std::uint8_t* buffer, std::size_t size) override {
    const long got = inner_->Read(buffer, size);
    if (got <= 0) return got;
    if (tap_.Active()) tap_.Feed(buffer, position_, static_cast<std::size_t>(got));
    position_ += static_cast<std::uint64_t>(got);
    return got;
  }

  bool Seek(std::uint64_t offset) override {
    if (!inner_->Seek(offset)) return false;
    position_ = offset;
    return true;
  }

  SourceFailure Failure() const override { return inner_->Failure(); }

 private:
  std::unique_ptr<ByteSource> inner_;
  PieceTap& tap_;  // the WavFile's, which outlives its source
  std::uint64_t position_ = 0;
};

// A source that was `end` bytes long when its layout was read: an end in front of that is a read
// error, as the file shrank while it was read.
class ExpectedEnd : public ByteSource {
 public:
  ExpectedEnd(std::unique_ptr<ByteSource> inner, std::uint64_t position, std::uint64_t end)
      : inner_(std::move(inner)), position_(position), end_(end) {}

  long Read(std::uint8_t* buffer, std::size_t size) override {
    const long got = inner_->Read(buffer, size);
    if (got > 0) position_ += static_cast<std::uint64_t>(got);
    if (got != 0 || size == 0 || position_ >= end_) return got;
    shrank_ = true;
    return -1;
  }

  bool Seek(std::uint64_t offset) override {
    if (!inner_->Seek(offset)) return false;
    position_ = offset;
    return true;
  }

  SourceFailure Failure() const override {
    if (!shrank_) return inner_->Failure();
    return {"read error", "the file shrank while it was read: it ends at byte " + std::to_string(position_) +
                              ", not " + std::to_string(end_)};
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  std::uint64_t position_;
  std::uint64_t end_;
  bool shrank_ = false;
};

// Reads up to `size` bytes at `offset` into `out`, counting them in `got`, and puts `source` back at
// `back`. False where the source failed.
bool ReadAway(ByteSource& source, std::uint64_t offset, std::uint8_t* out, std::size_t size, std::uint64_t back,
              std::size_t& got) {
  if (!source.Seek(offset)) return false;
  while (got < size) {
    const long read = source.Read(out + got, size - got);
    if (read < 0) return false;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return source.Seek(back);
}

// What a path names: the file held in memory under it, or the system's file read through `read`;
// nothing, with the reason given, where it cannot be opened.
std::unique_ptr<ByteSource> SourceAt(const std::string& path, const ReadFunction& read, std::string* reason) {
  if (const auto held = MemoryFiles::Find(path)) return std::make_unique<MemoryFile>(*held);
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) return nullptr;
  return std::make_unique<SystemFile>(fd, read);
}

}  // namespace

MemoryFiles::MemoryFiles(std::size_t pieceBytes)
    : pieceBytes_(std::clamp<std::size_t>(pieceBytes, 1, kFilePieceBytes)), outer_(memoryFiles) {
  memoryFiles = this;
}

MemoryFiles::~MemoryFiles() { memoryFiles = outer_; }

void MemoryFiles::Hold(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  for (auto& [held, file] : files_) {
    if (held == path) {
      file = {bytes, size, pieceBytes_};
      return;
    }
  }
  files_.push_back({path, {bytes, size, pieceBytes_}});
}

std::optional<MemoryFiles::Held> MemoryFiles::Find(const std::string& path) {
  for (const MemoryFiles* files = memoryFiles; files; files = files->outer_) {
    for (const auto& [held, file] : files->files_) {
      if (held == path) return file;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> QueryFileLength(const std::string& path, std::string* reason) {
  if (const auto held = MemoryFiles::Find(path)) return static_cast<std::int64_t>(held->size);
#ifdef _WIN32
  struct _stat64 info {};
  if (_stat64(path.c_str(), &info) != 0) {
#else
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
#endif
    SetReason(reason, std::strerror(errno));
    return std::nullopt;
  }
  if ((info.st_mode & S_IFMT) != S_IFREG) {
    SetReason(reason, "not a regular file");
    return std::nullopt;
  }
  return static_cast<std::int64_t>(info.st_size);
}

void FilePiece::TakeMemory() {
  bytes = HeldPiece(block);
  Drop();
  position = 0;
}

void FilePiece::GiveMemory() {
  Drop();
  GiveBlock(std::move(block));
  bytes = nullptr;
}

std::int64_t FilePiece::SkipSilent(std::size_t size, const SilenceRule& silence) {
  const std::size_t at = SilentRecordsEnd(bytes, begin, end, size, silence);
  const auto skipped = static_cast<std::int64_t>((at - begin) / size);
  begin = at;
  return skipped;
}

WavFile::WavFile(ReadFunction read) : read_(read ? std::move(read) : ReadFunction(SystemRead)) {}

WavFile::~WavFile() { Close(); }

bool WavFile::Open(const std::string& path, std::string* reason) {
  Close();
  std::unique_ptr<ByteSource> source = SourceAt(path, read_, reason);
  if (!source) return false;
  Opened(std::move(source));
  return true;
}

void WavFile::Open(std::unique_ptr<ByteSource> source) {
  Close();
  Opened(std::move(source));
}

void WavFile::SwapSampleBytes(std::uint64_t from, std::uint64_t to, std::size_t width) {
  if (!IsOpen()) return;
  source_ = std::make_unique<SwappedSamples>(std::make_unique<StoredBytesTap>(std::move(source_), tap_), from, to,
                                             width);
  tap_.FeedFromBelow();
  ReadAgainFromPosition();  // what the piece holds was read unswapped
}

void WavFile::ReadAgainFromPosition() {
  piece_.DropAtNext();
  if (!source_->Seek(piece_.position)) Failed();
}

void WavFile::ExpectEnd(std::uint64_t end) {
  if (IsOpen()) source_ = std::make_unique<ExpectedEnd>(std::move(source_), piece_.position, end);
}

void WavFile::Opened(std::unique_ptr<ByteSource> source) {
  source_ = std::move(source);
  eof_ = false;
  readError_.clear();
  readErrorKind_.clear();
  limit_ = UINT64_MAX;
  tap_.Clear();
  piece_.TakeMemory();
}

void WavFile::Close() {
  source_.reset();
  tap_.Clear();
  piece_.GiveMemory();
}

bool WavFile::IsOpen() const { return source_ != nullptr; }

void WavFile::Failed() {
  const SourceFailure failure = source_->Failure();
  readError_ = failure.reason.empty() ? std::string("read error") : failure.reason;
  readErrorKind_ = failure.kind;
}

bool WavFile::ReadPiece() {
  piece_.Drop();
  if (!IsOpen() || !readError_.empty() || piece_.position >= limit_) return false;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kFilePieceBytes, limit_ - piece_.position));
  const long got = source_->Read(piece_.bytes, want);
  if (got < 0) {
    Failed();
    return false;
  }
  piece_.end = static_cast<std::size_t>(got);
  piece_.position += piece_.end;
  if (tap_.Active() && !tap_.FedBelow()) tap_.Feed(piece_.bytes, piece_.Start(), piece_.end);
  return got > 0;
}

void PieceTap::Feed(const std::uint8_t* piece, std::uint64_t start, std::size_t size) {
  if (next_ < start || next_ >= start + size) return;
  const auto skip = static_cast<std::size_t>(next_ - start);
  tap_(piece + skip, size - skip);
  next_ = start + size;
}

void WavFile::Tap(std::uint64_t from, ByteTap tap) {
  tap_.Set(from, std::move(tap));
  if (tap_.Active() && piece_.end > 0 && !tap_.FedBelow()) tap_.Feed(piece_.bytes, piece_.Start(), piece_.end);
  // Below a swap the piece went by the tap unseen: read on through it again, not from the drain.
  if (tap_.Active() && tap_.FedBelow() && piece_.position > from) ReadAgainFromPosition();
}

bool WavFile::DrainTap() {
  if (!tap_.Active() || !IsOpen()) return false;
  if (tap_.Next() != piece_.position && !Seek(tap_.Next())) return false;
  while (ReadPiece()) {
  }
  return readError_.empty();
}

std::size_t WavFile::ReadAside(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  if (piece_.Holds(offset, size)) return piece_.CopyOut(offset, out, size);
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit_ - std::min(offset, limit_)));
  std::size_t got = 0;
  if (IsOpen() && readError_.empty() && !ReadAway(*source_, offset, out, want, piece_.position, got)) Failed();
  return got;
}

bool WavFile::Seek(std::uint64_t offset) {
  if (!IsOpen()) return false;
  eof_ = false;
  if (piece_.MoveTo(offset)) return true;  // a target among the piece's bytes needs no read
  piece_.Drop();
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    readError_ = std::strerror(EINVAL);
    readErrorKind_ = "read error";
    return false;
  }
  if (!source_->Seek(offset)) {
    Failed();
    return false;
  }
  piece_.position = offset;
  return true;
}

void WavFile::LimitTo(std::uint64_t end) {
  limit_ = end;
  piece_.CutAt(limit_);
}

void WavFile::ReadRecord(void* record, std::size_t size, std::uint8_t fill) {
  auto* out = static_cast<std::uint8_t*>(record);
  while (size > 0) {
    if (piece_.begin == piece_.end && !ReadPiece()) {
      std::memset(out, fill, size);
      eof_ = true;
      return;
    }
    const std::size_t take = std::min(size, piece_.end - piece_.begin);
    std::memcpy(out, piece_.bytes + piece_.begin, take);
    piece_.begin += take;
    out += take;
    size -= take;
  }
}

std::size_t WavFile::ReadAtAnyOffset(std::uint64_t offset, void* out, std::size_t size, std::uint8_t fill) {
  if (size == 0) return 0;  // `out` may then be null
  if (!Seek(offset)) {
    std::memset(out, fill, size);
    return 0;
  }
  ReadRecord(out, size, fill);
  return static_cast<std::size_t>(Position() - offset);
}

const std::uint8_t* WavFile::ViewRecord(std::size_t size, std::uint8_t* scratch, std::uint8_t fill) {
  if (piece_.begin == piece_.end) ReadPiece();
  if (piece_.end - piece_.begin >= size) {
    const std::uint8_t* view = piece_.bytes + piece_.begin;
    piece_.begin += size;
    return view;
  }
  ReadRecord(scratch, size, fill);
  return scratch;
}

std::int64_t WavFile::SkipSilentRecords(std::size_t size, const SilenceRule& silence) {
  if (size == 0) return 0;
  std::int64_t skipped = 0;
  for (;;) {
    if (piece_.begin == piece_.end && !ReadPiece()) return skipped;
    skipped += piece_.SkipSilent(size, silence);
    if (piece_.begin != piece_.end) return skipped;
  }
}

}  // namespace velmaris
