#include "input/sndfile/SndfileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "input/decoded/DecodedStream.h"
#include "input/decoded/InputFile.h"
#include "input/decoded/PackSamples.h"
#include "input/riff/HeaderChecks.h"
#include "input/sndfile/FormChunks.h"

namespace velmaris::forms {

namespace {

// libsndfile's virtual I/O over a file of the file layer: no byte reaches it another way.
InputFile& In(void* user) { return *static_cast<InputFile*>(user); }

sf_count_t Length(void* user) { return static_cast<sf_count_t>(In(user).Length()); }
sf_count_t SeekTo(sf_count_t offset, int whence, void* user) {
  InputFile& in = In(user);
  const auto base = static_cast<sf_count_t>(whence == SEEK_END   ? in.Length()
                                            : whence == SEEK_CUR ? in.Position()
                                                                 : 0);
  if (base + offset < 0 || !in.Seek(static_cast<std::uint64_t>(base + offset))) return -1;
  return static_cast<sf_count_t>(in.Position());
}
sf_count_t ReadBytes(void* out, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(In(user).ReadSome(out, static_cast<std::size_t>(std::max<sf_count_t>(count, 0))));
}
sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<sf_count_t>(In(user).Position()); }

SF_VIRTUAL_IO kVirtualIo = {Length, SeekTo, ReadBytes, WriteBytes, Tell};

// How libsndfile's encoding lands in a WAV file's layout. `raw` encodings are read as stored.
struct Encoding {
  int subtype;
  SampleType type;
  int containerBits;
  int validBits;
  Codec codec;
  bool raw;
};

// clang-format off
constexpr Encoding kEncodings[] = {
    {SF_FORMAT_PCM_S8,  SampleType::UInt8,  8,  8, Codec::Pcm,   true},
    {SF_FORMAT_PCM_U8,  SampleType::UInt8,  8,  8, Codec::Pcm,   true},
    {SF_FORMAT_PCM_16,  SampleType::Int,   16, 16, Codec::Pcm,   true},
    {SF_FORMAT_PCM_24,  SampleType::Int,   24, 24, Codec::Pcm,   true},
    {SF_FORMAT_PCM_32,  SampleType::Int,   32, 32, Codec::Pcm,   true},
    {SF_FORMAT_FLOAT,   SampleType::Float, 32, 32, Codec::Float, true},
    {SF_FORMAT_DOUBLE,  SampleType::Float, 64, 64, Codec::Float, true},
    {SF_FORMAT_ALAC_16, SampleType::Int,   16, 16, Codec::Alac,  false},
    {SF_FORMAT_ALAC_20, SampleType::Int,   24, 20, Codec::Alac,  false},
    {SF_FORMAT_ALAC_24, SampleType::Int,   24, 24, Codec::Alac,  false},
    {SF_FORMAT_ALAC_32, SampleType::Int,   32, 32, Codec::Alac,  false},
};

// Encodings that hold no exact samples, or not as PCM.
constexpr std::pair<int, const char*> kNotPcm[] = {
    {SF_FORMAT_ULAW, "mu-law"},       {SF_FORMAT_ALAW, "A-law"},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM"}, {SF_FORMAT_MS_ADPCM, "MS ADPCM"},
    {SF_FORMAT_GSM610, "GSM 6.10"},   {SF_FORMAT_G721_32, "G.721 ADPCM"},
    {SF_FORMAT_G723_24, "G.723 ADPCM"}, {SF_FORMAT_G723_40, "G.723 ADPCM"},
    {SF_FORMAT_DWVW_12, "DWVW"},      {SF_FORMAT_DWVW_16, "DWVW"},
    {SF_FORMAT_DWVW_24, "DWVW"},      {SF_FORMAT_DWVW_N, "DWVW"},
    {SF_FORMAT_DPCM_8, "DPCM"},       {SF_FORMAT_DPCM_16, "DPCM"},
};
// clang-format on

std::uint32_t BigEndian32(const std::uint8_t* b) {
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// What libsndfile's refusal of a file means. A CAF's first chunk is its desc: where that names
// ALAC with format flags libsndfile knows no depth for (ffmpeg writes 0), the flags say why.
std::string OpenRefusal(const std::vector<std::uint8_t>& head, const char* libsndfileReason) {
  if (head.size() >= 36 && std::memcmp(head.data(), "caff", 4) == 0 &&
      std::memcmp(head.data() + 8, "desc", 4) == 0 && std::memcmp(head.data() + 28, "alac", 4) == 0) {
    const std::uint32_t flags = BigEndian32(head.data() + 32);
    if (flags < 1 || flags > 4)
      return "ALAC with format flags " + std::to_string(flags) + ", which libsndfile rejects";
  }
  return "libsndfile: " + HeaderFieldText(libsndfileReason, std::strlen(libsndfileReason));
}

// A failed open leaves its reason in libsndfile's globals.
std::mutex& OpenMutex() {
  static std::mutex mutex;
  return mutex;
}

// The file and libsndfile's handle on it, at an address that stays while the handle lives.
struct SndfileInput {
  explicit SndfileInput(std::unique_ptr<InputFile> input) : file(std::move(input)) {}
  ~SndfileInput() {
    if (handle) sf_close(handle);
  }
  SndfileInput(const SndfileInput&) = delete;
  SndfileInput& operator=(const SndfileInput&) = delete;

  // False with the kind and reason of the refusal. The chunks are walked first, by our rules:
  // what libsndfile skips is found there.
  bool Open(Container container, std::string* kind, std::string* reason) {
    std::vector<std::uint8_t> head(64);
    head.resize(file->ReadSome(head.data(), head.size()));
    chunks = WalkFormChunks(*file, container);
    if (!file->ReadError().empty() || !file->Seek(0)) {
      *kind = "cannot read";
      *reason = file->ReadError();
      return false;
    }
    const std::lock_guard<std::mutex> lock(OpenMutex());
    handle = sf_open_virtual(&kVirtualIo, SFM_READ, &info, file.get());
    if (handle) return true;
    *kind = file->ReadError().empty() ? "not read" : "cannot read";
    *reason = file->ReadError().empty() ? OpenRefusal(head, sf_strerror(nullptr)) : file->ReadError();
    return false;
  }

  // The handle opened again at the first frame, as at the start. False where it cannot be.
  bool Reopen() {
    sf_close(handle);
    handle = nullptr;
    if (!file->Seek(0)) return false;
    SF_INFO again{};
    const std::lock_guard<std::mutex> lock(OpenMutex());
    handle = sf_open_virtual(&kVirtualIo, SFM_READ, &again, file.get());
    return handle != nullptr;
  }

  std::unique_ptr<InputFile> file;
  FormChunks chunks;
  SNDFILE* handle = nullptr;
  SF_INFO info{};
};

// Byte order turned in place, one sample width a loop, so that the compiler vectorises it.
void SwapBytes(std::uint8_t* data, std::size_t size, std::size_t sampleBytes) {
  switch (sampleBytes) {
    case 2:
      for (std::size_t i = 0; i + 2 <= size; i += 2) std::swap(data[i], data[i + 1]);
      break;
    case 3:
      for (std::size_t i = 0; i + 3 <= size; i += 3) std::swap(data[i], data[i + 2]);
      break;
    case 4:
      for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
      }
      break;
    default:
      for (std::size_t i = 0; i + sampleBytes <= size; i += sampleBytes)
        std::reverse(data + i, data + i + sampleBytes);
      break;
  }
}

// Stored samples, read by sf_read_raw straight into the reader's buffer: little-endian and, for
// 8 bits, unsigned as in WAV.
class RawStream : public ByteSource {
 public:
  RawStream(std::unique_ptr<SndfileInput> input, const SampleFormat& format, std::uint64_t frames, bool signed8)
      : input_(std::move(input)),
        frameBytes_(format.FrameBytes()),
        sampleBytes_(format.SampleBytes()),
        frames_(frames),
        signed8_(signed8),
        swap_(sf_command(input_->handle, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE),
        split_(frameBytes_) {}

  long Read(std::uint8_t* buffer, std::size_t size) override {
    std::size_t copied = 0;
    if (splitBegin_ < split_.size() && splitBegin_ > 0) copied = TakeSplit(buffer, size);
    while (copied < size && position_ < frames_ && !failed_) {
      const std::uint64_t frames = std::min<std::uint64_t>((size - copied) / frameBytes_, frames_ - position_);
      if (frames == 0) {
        // Room for less than a frame: the frame is read whole and served in parts.
        if (!ReadFrames(split_.data(), 1)) break;
        splitBegin_ = 0;
        copied += TakeSplit(buffer + copied, size - copied);
        break;
      }
      const std::size_t got = ReadFrames(buffer + copied, static_cast<std::size_t>(frames));
      copied += got * frameBytes_;
      if (got == 0) break;
    }
    if (copied == 0 && failed_) return -1;
    return static_cast<long>(copied);
  }

  bool Seek(std::uint64_t offset) override {
    if (failed_) return false;
    const std::uint64_t frame = std::min(offset / frameBytes_, frames_);
    if (sf_seek(input_->handle, static_cast<sf_count_t>(frame), SEEK_SET) != static_cast<sf_count_t>(frame) &&
        frame < frames_)
      return Fail("decoding", "frame at sample " + std::to_string(frame) + ": seek failed");
    position_ = frame;
    splitBegin_ = 0;
    const auto within = static_cast<std::size_t>(offset - frame * frameBytes_);
    if (within > 0 && frame < frames_) {
      if (!ReadFrames(split_.data(), 1)) return false;
      splitBegin_ = within;
    }
    return true;
  }

  SourceFailure Failure() const override { return failure_; }

 private:
  std::size_t TakeSplit(std::uint8_t* out, std::size_t size) {
    const std::size_t take = std::min(size, split_.size() - splitBegin_);
    std::memcpy(out, split_.data() + splitBegin_, take);
    splitBegin_ = (splitBegin_ + take) % split_.size();
    return take;
  }

  // Whole frames into `out`; fewer than asked only where the stream ended early or failed.
  std::size_t ReadFrames(std::uint8_t* out, std::size_t frames) {
    const sf_count_t bytes = sf_read_raw(input_->handle, out, static_cast<sf_count_t>(frames * frameBytes_));
    const std::size_t got = bytes > 0 ? static_cast<std::size_t>(bytes) / frameBytes_ : 0;
    const std::size_t size = got * frameBytes_;
    if (signed8_) {
      for (std::size_t i = 0; i < size; ++i) out[i] ^= 0x80;
    } else if (swap_) {
      SwapBytes(out, size, sampleBytes_);
    }
    if (!input_->file->ReadError().empty()) Fail("read error", input_->file->ReadError());
    if (got == 0 && !failed_)
      Fail("decoding",
           "frame at sample " + std::to_string(position_) + ": the stream ends before its last sample");
    position_ += got;
    return failed_ ? 0 : got;
  }

  bool Fail(const std::string& kind, const std::string& reason) {
    if (!failed_) failure_ = {kind, reason};
    failed_ = true;
    return false;
  }

  std::unique_ptr<SndfileInput> input_;
  const std::size_t frameBytes_;
  const std::size_t sampleBytes_;
  const std::uint64_t frames_;
  const bool signed8_;
  const bool swap_;
  std::vector<std::uint8_t> split_;  // a frame that a seek or a short buffer cut
  std::size_t splitBegin_ = 0;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  SourceFailure failure_;
};

// ALAC decoded by libsndfile, which gives samples at the top of 32 bits; the WAV layout keeps
// the top bytes.
class AlacStream : public DecodedStream {
 public:
  AlacStream(std::unique_ptr<SndfileInput> input, const SampleFormat& format, std::uint64_t frames)
      : DecodedStream(format.FrameBytes(), frames),
        input_(std::move(input)),
        channels_(static_cast<std::size_t>(format.channels)),
        containerBits_(format.containerBits) {}

 protected:
  bool DecodeMore() override {
    constexpr std::size_t kBatchFrames = 4096;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBatchFrames, frames_ - std::min(frames_, position_)));
    if (want == 0) return false;
    ints_.resize(want * channels_);
    const sf_count_t read = sf_readf_int(input_->handle, ints_.data(), static_cast<sf_count_t>(want));
    const std::size_t got = read > 0 ? static_cast<std::size_t>(read) : 0;
    if (!input_->file->ReadError().empty()) return FailReading(input_->file->ReadError());
    if (got == 0) {
      if (sf_error(input_->handle) != SF_ERR_NO_ERROR) return FailDecoding(position_, ErrorText());
      return false;
    }
    const int drop = 32 - containerBits_;
    for (std::size_t i = 0; i < got * channels_; ++i) ints_[i] >>= drop;
    batchFrame_ = position_;
    batch_.resize(got * frameBytes_);
    const SamplePacking packing{static_cast<std::size_t>(containerBits_ / 8), 0, false};
    PackInterleaved(ints_.data(), got * channels_, packing, batch_.data());
    position_ += got;
    return true;
  }

  // libsndfile seeks in ALAC by the frames per packet that the desc chunk declares, which a
  // damaged file misstates: it lands on other samples, or fails. Decoding on from here, or from
  // the start of the file opened again, lands where the decoding from the start does.
  bool SeekDecoder(std::uint64_t frame) override {
    if (frame >= position_) return true;
    if (!input_->Reopen()) {
      if (!input_->file->ReadError().empty()) return FailReading(input_->file->ReadError());
      return FailDecoding(frame, "seek failed: the file cannot be opened again");
    }
    position_ = 0;
    return true;
  }

 private:
  std::string ErrorText() const {
    const char* text = sf_strerror(input_->handle);
    return HeaderFieldText(text, std::strlen(text));
  }

  std::unique_ptr<SndfileInput> input_;
  const std::size_t channels_;
  const int containerBits_;
  std::uint64_t position_ = 0;
  std::vector<std::int32_t> ints_;
};

ContainerOpening Refusal(ContainerOpening opening, const std::string& kind, const std::string& what) {
  opening.refusalKind = kind;
  opening.refusal = what;
  return opening;
}

const char* NotPcmName(int subtype) {
  for (const auto& [code, name] : kNotPcm) {
    if (code == subtype) return name;
  }
  return nullptr;
}

}  // namespace

std::optional<ContainerOpening> OpenSndfile(std::unique_ptr<InputFile> file, Container container) {
  ContainerOpening opening;
  opening.layout.container = container;
  auto input = std::make_unique<SndfileInput>(std::move(file));
  std::string kind;
  std::string reason;
  if (!input->Open(container, &kind, &reason)) return Refusal(std::move(opening), kind, reason);
  const SF_INFO& info = input->info;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  const Encoding* encoding = nullptr;
  for (const Encoding& e : kEncodings) {
    if (e.subtype == subtype) encoding = &e;
  }
  if (!encoding) {
    if (const char* name = NotPcmName(subtype)) return Refusal(std::move(opening), "not PCM", name);
    return Refusal(std::move(opening), "not read", "libsndfile encoding " + std::to_string(subtype));
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
    return Refusal(std::move(opening), "not read", "libsndfile gives no channels, rate or length");
  opening.layout.codec = encoding->codec;
  SampleFormat& format = opening.layout.format;
  format.type = encoding->type;
  format.containerBits = encoding->containerBits;
  format.validBits = encoding->validBits;
  format.channels = info.channels;
  format.sampleRate = static_cast<std::uint32_t>(info.samplerate);
  format.formatTag = 0;
  opening.layout.frames = static_cast<std::uint64_t>(info.frames);
  // libsndfile takes a W64's data to the end of the file: bytes behind the chunk are no frames.
  if (encoding->raw && input->chunks.dataFound)
    opening.layout.frames = std::min(opening.layout.frames, input->chunks.presentBytes / format.FrameBytes());
  if (encoding->raw && input->chunks.Cut())
    opening.layout.cut = ContainerLayout::CutData{input->chunks.declaredBytes, input->chunks.presentBytes};
  opening.layout.strayOffset = input->chunks.strayOffset;
  opening.layout.strayBytes = input->chunks.strayBytes;
  if (encoding->raw) {
    opening.samples =
        std::make_unique<RawStream>(std::move(input), format, opening.layout.frames, subtype == SF_FORMAT_PCM_S8);
  } else {
    opening.samples = std::make_unique<AlacStream>(std::move(input), format, opening.layout.frames);
  }
  return opening;
}

}  // namespace velmaris::forms
