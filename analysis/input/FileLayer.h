#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SampleCodec.h"
#include "input/ByteSource.h"

namespace velmaris {

// The layer reads the file in pieces of this size, page-aligned: large enough that a block of
// records is a copy from memory, small enough that both files' pieces stay in the processor's
// second-level cache while they are compared.
inline constexpr std::size_t kFilePieceBytes = 128 * 1024;

// The system read underneath a WavFile: fills up to `size` bytes, returns the count, 0 at the
// end of the file, or -1 with errno set. Tests pass their own to simulate a failing disk.
using ReadFunction = std::function<long(int fd, void* buffer, std::size_t size)>;

// Sees bytes of a file as they are read, such as the sample data to be hashed.
using ByteTap = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

// The length in bytes of the regular file at `path`; nothing, with the system's reason in
// `reason`, when it has vanished, cannot be reached or is no regular file.
std::optional<std::int64_t> QueryFileLength(const std::string& path, std::string* reason);

// Files held in memory under their paths, for tests and the fuzz targets: while one is in force
// on a thread, that thread's QueryFileLength and WavFile::Open take a path it holds from memory
// without a system call. The bytes are not copied; they must outlive every file opened on them.
class MemoryFiles {
 public:
  // Each read hands at most `pieceBytes`, as a short read of the system may, so that a small
  // file still meets the readers' piece boundaries.
  explicit MemoryFiles(std::size_t pieceBytes = kFilePieceBytes);
  ~MemoryFiles();
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  void Hold(const std::string& path, const std::uint8_t* bytes, std::size_t size);

  struct Held {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t pieceBytes = kFilePieceBytes;
  };
  // The file held under `path` by the files in force on this thread; nothing when none is.
  static std::optional<Held> Find(const std::string& path);

 private:
  std::vector<std::pair<std::string, Held>> files_;
  std::size_t pieceBytes_;
  MemoryFiles* outer_;  // in force again when this one ends
};

// Where a file's tap stands: the bytes from Next() on are still to be handed to it.
class PieceTap {
 public:
  void Set(std::uint64_t from, ByteTap tap) {
    tap_ = std::move(tap);
    next_ = from;
  }
  void Clear() {
    tap_ = nullptr;
    fedBelow_ = false;
  }
  bool Active() const { return static_cast<bool>(tap_); }
  // Fed by the source below one that changes the bytes (RIFX samples turned round), not from the
  // pieces: it sees the bytes as stored. Until Clear.
  void FeedFromBelow() { fedBelow_ = true; }
  bool FedBelow() const { return fedBelow_; }
  std::uint64_t Next() const { return next_; }
  // Hands on what a piece of `size` bytes from file offset `start` holds from Next() on, where it
  // holds Next(); bytes behind a forward seek wait for a drain, bytes read again after a backward
  // one were handed on before.
  void Feed(const std::uint8_t* piece, std::uint64_t start, std::size_t size);

 private:
  ByteTap tap_;
  std::uint64_t next_ = 0;
  bool fedBelow_ = false;
};

// The piece of a file held in memory: which of the file's bytes it holds, and the next unread.
struct FilePiece {
  std::uint8_t* bytes = nullptr;
  std::size_t begin = 0;                  // next unread byte in `bytes`
  std::size_t end = 0;                    // one past the last valid byte in `bytes`
  std::uint64_t position = 0;             // file offset of the byte behind the piece's last one
  std::unique_ptr<std::uint8_t[]> block;  // holds `bytes`, page-aligned inside it; only while open

  std::uint64_t Start() const { return position - end; }
  // The file offset of the next unread byte.
  std::uint64_t Next() const { return position - (end - begin); }
  bool Holds(std::uint64_t offset, std::size_t size) const {
    return offset >= Start() && offset <= position && size <= position - offset;
  }
  // Makes the byte at `offset` the next unread one where the piece holds it or ends in front of
  // it; false, and nothing changed, otherwise.
  bool MoveTo(std::uint64_t offset) {
    if (!Holds(offset, 0)) return false;
    begin = static_cast<std::size_t>(offset - Start());
    return true;
  }
  void Drop() { begin = end = 0; }
  // Drops what it holds; the next unread byte is the next byte read from the file.
  void DropAtNext() {
    position = Next();
    Drop();
  }
  // Copies the `size` bytes at `offset`, which it holds, into `out` and returns `size`.
  std::size_t CopyOut(std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
    if (size > 0) std::memcpy(out, bytes + (offset - Start()), size);
    return size;
  }
  // Takes memory for the piece, from the thread's closed files where one is left, and empties it
  // at the file's start.
  void TakeMemory();
  // Empties it and gives its memory back for the next file.
  void GiveMemory();
  // Skips the records of `size` bytes that are silent by `silence` from the next unread byte on,
  // as far as the piece holds them, and returns how many.
  std::int64_t SkipSilent(std::size_t size, const SilenceRule& silence);
  // What it holds from file offset `limit` on is dropped, as if never read; where the next unread
  // byte lies past `limit`, it is emptied.
  void CutAt(std::uint64_t limit) {
    if (position <= limit) return;
    const std::uint64_t drop = std::min<std::uint64_t>(position - limit, end - begin);
    end -= static_cast<std::size_t>(drop);
    position -= drop;
  }
};

// One file of an analysis run, opened read-only and without a lock. Fixed-size records are read
// from the current position; underneath, the file is read in large pieces so that a record read
// costs a copy from memory. The memory for a piece is taken from the thread's closed files where
// one is left, so that opening a file allocates nothing. There is deliberately no way to open a
// file for writing.
class WavFile {
 public:
  explicit WavFile(ReadFunction read = {});
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Opens a regular file for reading; a folder, FIFO or device is refused without blocking.
  // On failure returns false and gives the reason.
  bool Open(const std::string& path, std::string* reason);
  // Reads from `source` instead, from its byte 0 (such as the samples decoded from a FLAC file).
  void Open(std::unique_ptr<ByteSource> source);
  // Closes the file and hands on what it reads from (nothing where it is not open), so that a
  // reader that decodes the file reads it without opening it again. Only before SwapSampleBytes.
  std::unique_ptr<ByteSource> TakeSource() {
    std::unique_ptr<ByteSource> source = std::move(source_);
    Close();
    return source;
  }
  // From now on the samples of `width` bytes from byte `from` to byte `to`, stored big-endian
  // (RIFX), read in little-endian order; a tap still sees them as stored. The read position
  // stays where it was.
  void SwapSampleBytes(std::uint64_t from, std::uint64_t to, std::size_t width);
  // Closing a file that is not open does nothing. The piece's memory goes back for the next file.
  void Close();
  bool IsOpen() const;

  // Reads `size` bytes into `record`. Bytes the file does not supply are set to `fill` (the
  // comparison asks for its format's silence); if the read runs past the end, Eof() turns true.
  // A read error counts as the end of the file.
  void ReadRecord(void* record, std::size_t size, std::uint8_t fill = 0);
  // Reads like ReadRecord but without a copy where the file layer holds the `size` bytes in
  // one piece: returns a pointer into the piece, valid until the next read or Close.
  // Otherwise reads into `scratch` (at least `size` bytes) and returns `scratch`.
  const std::uint8_t* ViewRecord(std::size_t size, std::uint8_t* scratch, std::uint8_t fill = 0);
  // Reads on over records of `size` bytes that are all zero, as long as each lies whole in the
  // file, and returns how many; stops in front of the first record that is not all zero or not
  // whole in the piece read last. Never runs past the end, so Eof() stays as it was.
  std::int64_t SkipZeroRecords(std::size_t size) { return SkipSilentRecords(size, SilenceRule{}); }
  // The same for records that are silent by `silence`: made of its byte (0x80 is the silence of
  // 8-bit samples), or floats of value zero.
  std::int64_t SkipSilentRecords(std::size_t size, const SilenceRule& silence);

  // Reads `size` bytes at `offset` into `out`, the bytes the file does not supply set to `fill`,
  // and returns how many it supplied. The read position is left behind them.
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t size, std::uint8_t fill = 0) {
    // Bytes the piece holds are a copy away: the chunk walk reads every header so.
    if (size == 0 || !piece_.Holds(offset, size)) return ReadAtAnyOffset(offset, out, size, fill);
    piece_.MoveTo(offset);
    piece_.begin += piece_.CopyOut(offset, static_cast<std::uint8_t*>(out), size);
    eof_ = false;
    return size;
  }

  // Reads like ReadAt but leaves the piece and the read position as they were, for a look far from
  // where the reading goes on (tags at the end). Bytes the file does not supply are left as they were.
  std::size_t ReadAside(std::uint64_t offset, std::uint8_t* out, std::size_t size);

  // Moves the read position to `offset` from the start of the file and clears the end-of-file
  // flag. False, with the reason kept as a read error, where the system refuses.
  bool Seek(std::uint64_t offset);
  // From now on the file ends at byte `end` for every read, as if it were cut there; bytes
  // behind it are never read. No limit is the default.
  void LimitTo(std::uint64_t end);
  // From now on the file's end in front of byte `end`, the length it had when its layout was read,
  // is a read error: the file shrank while it was read. Open removes it.
  void ExpectEnd(std::uint64_t end);
  // The offset of the next byte a read takes.
  std::uint64_t Position() const { return piece_.Next(); }

  // From now on the bytes from `from` on are handed to `tap` as the file layer reads them, each
  // once and in file order, whatever records the caller takes, skips or seeks over: a byte is
  // handed on only after every byte before it. Set any limit first. Open and Close remove it.
  void Tap(std::uint64_t from, ByteTap tap);
  // Reads on from the first byte not yet handed to the tap to the end (or the limit), handing
  // every byte on; the read position is left at the end. False where a read fails.
  bool DrainTap();

  // True only once a read has run past the end; a read ending exactly at the last byte leaves
  // it false.
  bool Eof() const { return eof_; }
  // The system's reason when a read failed; empty otherwise.
  const std::string& ReadError() const { return readError_; }
  // What failed, for the report's parentheses: "read error", or "decoding" for a decoded stream.
  const std::string& ReadErrorKind() const { return readErrorKind_; }
  // What a decoded stream holds behind the data it declares (ByteSource::BytesBehindDeclared).
  std::uint64_t BytesBehindDeclared() const { return source_ ? source_->BytesBehindDeclared() : 0; }

 private:
  void Opened(std::unique_ptr<ByteSource> source);
  std::size_t ReadAtAnyOffset(std::uint64_t offset, void* out, std::size_t size, std::uint8_t fill);
  bool ReadPiece();              // the next piece behind the one held; false at the end or on a read error
  void ReadAgainFromPosition();  // drops the piece; the next read takes the source's bytes anew
  void Failed();

  ReadFunction read_;
  std::unique_ptr<ByteSource> source_;  // the system's file, one held in memory, or a decoder
  bool eof_ = false;
  std::string readError_;
  std::string readErrorKind_;
  FilePiece piece_;
  std::uint64_t limit_ = UINT64_MAX;  // reads stop here
  PieceTap tap_;
};

}  // namespace velmaris
