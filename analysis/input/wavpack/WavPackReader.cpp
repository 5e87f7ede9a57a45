#include "input/wavpack/WavPackReader.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/LittleEndian.h"
#include "input/decoded/DecodedStream.h"
#include "input/decoded/InputFile.h"
#include "input/decoded/PackSamples.h"
#include "input/riff/HeaderChecks.h"

namespace velmaris::forms {

namespace {

// libwavpack's stream reader over a file of the file layer.
InputFile& In(void* id) { return *static_cast<InputFile*>(id); }

std::int32_t ReadBytes(void* id, void* data, std::int32_t count) {
  return static_cast<std::int32_t>(In(id).ReadSome(data, static_cast<std::size_t>(std::max(count, 0))));
}
std::int32_t WriteBytes(void*, void*, std::int32_t) { return 0; }
std::int64_t GetPosition(void* id) { return static_cast<std::int64_t>(In(id).Position()); }
int SetPosition(void* id, std::int64_t position) {
  return position >= 0 && In(id).Seek(static_cast<std::uint64_t>(position)) ? 0 : -1;
}
int SetPositionRelative(void* id, std::int64_t delta, int mode) {
  InputFile& in = In(id);
  const auto base = static_cast<std::int64_t>(mode == SEEK_END   ? in.Length()
                                              : mode == SEEK_CUR ? in.Position()
                                                                 : 0);
  return SetPosition(id, base + delta);
}
int PushBackByte(void* id, int c) {
  InputFile& in = In(id);
  return in.Position() > 0 && in.Seek(in.Position() - 1) ? c : EOF;
}
std::int64_t GetLength(void* id) { return static_cast<std::int64_t>(In(id).Length()); }
int CanSeek(void*) { return 1; }
int TruncateHere(void*) { return -1; }
int CloseStream(void*) { return 0; }

WavpackStreamReader64 kReader = {ReadBytes,    WriteBytes, GetPosition, SetPosition,  SetPositionRelative,
                                 PushBackByte, GetLength,  CanSeek,     TruncateHere, CloseStream};

struct ContextClose {
  void operator()(WavpackContext* context) const { WavpackCloseFile(context); }
};
using Context = std::unique_ptr<WavpackContext, ContextClose>;

// The files and the context that reads them; reopened where a seek fails.
struct WavPackFiles {
  explicit WavPackFiles(std::unique_ptr<InputFile> file)
      : wv(std::move(file)), wvc(wv->Path() + "c", wv->Read()) {}

  // Opens the correction file where it lies beside the file, and the context. Nothing with the reason.
  bool Open(std::string* reason) {
    hasWvc = wvc.Open(nullptr);
    return Reopen(reason);
  }

  bool Reopen(std::string* reason) {
    context.reset();
    if (!wv->Seek(0) || (hasWvc && !wvc.Seek(0))) {
      *reason = wv->ReadError().empty() ? wvc.ReadError() : wv->ReadError();
      return false;
    }
    char error[80] = {};
    context.reset(
        WavpackOpenFileInputEx64(&kReader, wv.get(), hasWvc ? &wvc : nullptr, error, hasWvc ? OPEN_WVC : 0, 0));
    if (!context) *reason = HeaderFieldText(error, std::strlen(error));
    return context != nullptr;
  }

  std::unique_ptr<InputFile> wv;
  InputFile wvc;
  bool hasWvc = false;
  Context context;
};

// libwavpack reads the whole block that holds a sought frame: the header behind it numbers the
// frame behind the block. Nothing where no header follows.
std::optional<std::uint64_t> FollowingBlockIndex(InputFile& in) {
  const std::uint64_t position = in.Position();
  std::array<std::uint8_t, 32> header{};
  const bool read =
      in.ReadSome(header.data(), header.size()) == header.size() && std::memcmp(header.data(), "wvpk", 4) == 0;
  in.Seek(position);
  if (!read) return std::nullopt;
  return std::uint64_t{header[10]} << 32 | le::U32(header.data() + 16);
}

// Samples unpacked at once where a block holds more: bounds the memory a hostile header asks for.
constexpr std::size_t kMostSamples = std::size_t{1} << 22;

// Decodes whole blocks, so that no sample of a block is served before its checksum and CRC held;
// a failure names the block's first frame.
class WavPackStream : public DecodedStream {
 public:
  WavPackStream(std::unique_ptr<WavPackFiles> files, const SampleFormat& format, std::uint64_t frames,
                const SamplePacking& packing, bool floats)
      : DecodedStream(format.FrameBytes(), frames),
        files_(std::move(files)),
        channels_(static_cast<std::size_t>(format.channels)),
        packing_(packing),
        floats_(floats) {}

 protected:
  bool DecodeMore() override {
    const std::uint64_t at = Index();
    unpacked_.clear();
    if (at >= blockEnd_) {
      // Its first sample loads the next block, whose size then shows.
      const std::uint32_t loaded = Unpack(1);
      if (ReadFailed()) return false;
      if (loaded == 0) return Errors() ? FailDecoding(at, kLoadFailure) : false;
      blockStart_ = at;
      blockEnd_ = at + std::max<std::uint32_t>(WavpackGetNumSamplesInFrame(files_->context.get()), 1);
      if (Errors()) return FailDecoding(at, kLoadFailure);
    }
    const std::size_t most = std::max<std::size_t>(kMostSamples / channels_, 1);
    Unpack(static_cast<std::size_t>(std::min<std::uint64_t>(blockEnd_ - Index(), most)));
    if (ReadFailed()) return false;
    if (Errors()) return FailDecoding(blockStart_, "block CRC mismatch");
    if (unpacked_.empty()) return false;
    batchFrame_ = at;
    const std::size_t count = unpacked_.size();
    batch_.resize(count * packing_.bytes);
    PackInterleaved(unpacked_.data(), count, floats_ ? SamplePacking{4, 0, false} : packing_, batch_.data());
    return true;
  }

  // Lands on the start of the block that holds the frame, so that the block's checksum and CRC
  // cover what is served; where the block behind it is not found, blocks are taken to be of one size.
  bool SeekDecoder(std::uint64_t frame) override {
    WavpackContext* context = files_->context.get();
    const bool sought = WavpackSeekSample64(context, static_cast<std::int64_t>(frame));
    // A seek into a damaged block leaves it unloaded, of no samples.
    const std::uint32_t size = sought ? WavpackGetNumSamplesInFrame(context) : 0;
    if (size > 0 && WavpackGetNumErrors(context) == errorsSeen_) {
      const std::uint64_t end = FollowingBlockIndex(*files_->wv).value_or(frames_);
      const bool holds = end >= size && end - size <= frame && frame < end;
      const std::uint64_t start = holds ? end - size : frame - frame % size;
      if (start == frame || WavpackSeekSample64(context, static_cast<std::int64_t>(start))) {
        blockStart_ = start;
        blockEnd_ = start + size;
        return true;
      }
    }
    // After a failed seek the context is of no further use, and a damaged block shows nothing of
    // where it starts: a context opened anew reads from the start.
    std::string reason;
    if (!files_->Reopen(&reason)) return FailDecoding(frame, reason);
    blockStart_ = blockEnd_ = 0;
    errorsSeen_ = 0;
    return true;
  }

 private:
  static constexpr const char* kLoadFailure = "damaged or missing block";

  std::uint64_t Index() const {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(WavpackGetSampleIndex64(files_->context.get()), 0));
  }

  // Appends up to `frames` frames to unpacked_; the frames unpacked.
  std::uint32_t Unpack(std::size_t frames) {
    const std::size_t held = unpacked_.size();
    unpacked_.resize(held + frames * channels_);
    const std::uint32_t got =
        WavpackUnpackSamples(files_->context.get(), unpacked_.data() + held, static_cast<std::uint32_t>(frames));
    unpacked_.resize(held + got * channels_);
    return got;
  }

  // A file underneath that could not be read is the failure, whatever libwavpack made of the
  // bytes it missed.
  bool ReadFailed() {
    const std::string& wv = files_->wv->ReadError();
    const std::string& error = wv.empty() ? files_->wvc.ReadError() : wv;
    if (error.empty()) return false;
    FailReading(error);
    return true;
  }

  // Whether libwavpack met a failed checksum or CRC, or a gap in the blocks, since the last call:
  // the open's count too, where it left out the damaged blocks in front of the first sound one.
  bool Errors() {
    const int errors = WavpackGetNumErrors(files_->context.get());
    const bool more = errors > errorsSeen_;
    errorsSeen_ = errors;
    return more;
  }

  std::unique_ptr<WavPackFiles> files_;
  const std::size_t channels_;
  const SamplePacking packing_;
  const bool floats_;
  std::vector<std::int32_t> unpacked_;
  std::uint64_t blockStart_ = 0;
  std::uint64_t blockEnd_ = 0;  // the frame behind the block being decoded
  int errorsSeen_ = 0;
};

ContainerOpening Refusal(ContainerOpening opening, const std::string& kind, const std::string& what) {
  opening.refusalKind = kind;
  opening.refusal = what;
  return opening;
}

}  // namespace

std::optional<ContainerOpening> OpenWavPack(std::unique_ptr<InputFile> file) {
  ContainerOpening opening;
  opening.layout.container = Container::WavPack;
  opening.layout.codec = Codec::WavPack;
  auto files = std::make_unique<WavPackFiles>(std::move(file));
  std::string reason;
  if (!files->Open(&reason)) return Refusal(std::move(opening), "decoding", reason);
  WavpackContext* context = files->context.get();
  const int mode = WavpackGetMode(context);
  if ((mode & MODE_HYBRID) && !(mode & MODE_WVC)) {
    return Refusal(std::move(opening), "lossy", "WavPack hybrid without correction file");
  }
  if (WavpackGetQualifyMode(context) & QMODE_DSD_AUDIO) return Refusal(std::move(opening), "not PCM", "DSD");
  const std::int64_t frames = WavpackGetNumSamples64(context);
  if (frames < 0) return Refusal(std::move(opening), "not read", "WavPack without its sample count");

  const bool floats = (mode & MODE_FLOAT) != 0;
  const int bytes = WavpackGetBytesPerSample(context);
  SampleFormat& format = opening.layout.format;
  format.containerBits = 8 * bytes;
  format.validBits = floats ? 8 * bytes : WavpackGetBitsPerSample(context);
  format.type = floats ? SampleType::Float : bytes == 1 ? SampleType::UInt8 : SampleType::Int;
  format.channels = WavpackGetNumChannels(context);
  format.sampleRate = WavpackGetSampleRate(context);
  format.channelMask = static_cast<std::uint32_t>(WavpackGetChannelMask(context));
  format.formatTag = 0;
  // A damaged header can give a shift beyond the sample's bits, or no channels.
  if (bytes < 1 || bytes > 4 || format.validBits < 1 || format.validBits > 8 * bytes) {
    return Refusal(
        std::move(opening), "decoding",
        "WavPack header of " + std::to_string(format.validBits) + " bits in " + std::to_string(bytes) + " bytes");
  }
  if (format.channels < 1) return Refusal(std::move(opening), "decoding", "WavPack header of no channels");
  if (floats && bytes != 4)
    return Refusal(std::move(opening), "not read", "WavPack float of " + std::to_string(bytes) + " bytes");
  opening.layout.frames = static_cast<std::uint64_t>(frames);
  std::array<unsigned char, 16> md5{};
  // Opened without OPEN_ALT_TYPES, libwavpack gives it only where it was taken of WAV data, not
  // of an AIFF's big-endian or signed 8-bit samples.
  if (WavpackGetMD5Sum(context, md5.data())) opening.layout.embeddedMd5.emplace(md5);
  opening.layout.embeddedMd5Form = StreamMd5Form::WavData;
  opening.layout.codec = Codec::WavPack;
  const SamplePacking packing{static_cast<std::size_t>(bytes), 0, bytes == 1};
  opening.samples =
      std::make_unique<WavPackStream>(std::move(files), format, opening.layout.frames, packing, floats);
  return opening;
}

}  // namespace velmaris::forms
