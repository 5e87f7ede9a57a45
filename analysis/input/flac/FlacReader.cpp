#include "input/flac/FlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "input/decoded/DecodedStream.h"
#include "input/decoded/InputFile.h"
#include "input/decoded/PackSamples.h"

namespace velmaris::forms {

namespace {

std::string ErrorText(FLAC__StreamDecoderErrorStatus status) {
  switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "lost sync";
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "bad frame header";
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "frame CRC mismatch";
    case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "unparseable stream";
    default: break;
  }
  return FLAC__StreamDecoderErrorStatusString[status];
}

// libFLAC and its callbacks, at an address that stays while the decoder lives.
class FlacDecoder {
 public:
  explicit FlacDecoder(std::unique_ptr<InputFile> input) : input_(std::move(input)) {}
  ~FlacDecoder() {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);
  }
  FlacDecoder(const FlacDecoder&) = delete;
  FlacDecoder& operator=(const FlacDecoder&) = delete;

  // Reads the file's metadata; false with the reason where it is no FLAC stream.
  bool Open(bool ogg, std::string* reason, std::string* kind) {
    *kind = "decoding";
    decoder_ = FLAC__stream_decoder_new();
    if (!decoder_) return Refuse(reason, "out of memory");
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    const FLAC__StreamDecoderInitStatus init =
        (ogg ? FLAC__stream_decoder_init_ogg_stream : FLAC__stream_decoder_init_stream)(
            decoder_, ReadBytes, SeekBytes, TellBytes, LengthBytes, AtEnd, Write, Metadata, Error, this);
    if (init == FLAC__STREAM_DECODER_INIT_STATUS_UNSUPPORTED_CONTAINER) {
      *kind = "not read";
      return Refuse(reason, "Ogg FLAC");
    }
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      return Refuse(reason, FLAC__StreamDecoderInitStatusString[init]);
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !info_) {
      if (!input_->ReadError().empty()) {
        *kind = "cannot read";
        return Refuse(reason, input_->ReadError());
      }
      return Refuse(reason, error_.value_or("no STREAMINFO"));
    }
    RecordBoundary();
    return true;
  }

  const std::optional<FLAC__StreamMetadata_StreamInfo>& Info() const { return info_; }

  // Decodes the next frame into `sink` (its first frame at `sinkFrame`). False at the end of the
  // stream, or with `error` set where it failed.
  bool NextFrame(std::vector<std::uint8_t>& sink, std::uint64_t& sinkFrame, std::string& error, bool& reading) {
    sink_ = &sink;
    sinkFrame_ = &sinkFrame;
    taken_ = false;
    while (!taken_ && !error_) {
      if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM) return false;
      if (!FLAC__stream_decoder_process_single(decoder_) && !error_) {
        reading = !input_->ReadError().empty();
        error_ = reading ? input_->ReadError()
                         : std::string(FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state(decoder_)]);
      }
    }
    if (error_) error = *error_;
    return !error_;
  }

  // The next NextFrame starts at `frame` or before it. libFLAC's own seek may land in any frame
  // numbered to hold the sample, even one that reading from the start never reaches: decoding
  // goes on from the last frame boundary that reading from the start passed instead.
  bool SeekTo(std::uint64_t frame) {
    const auto after = std::upper_bound(boundaries_.begin(), boundaries_.end(), frame,
                                        [](std::uint64_t f, const Boundary& b) { return f < b.sample; });
    if (after == boundaries_.begin()) return RewindToStart();
    const Boundary& from = *(after - 1);
    // Going on from where it is costs nothing where no boundary lies between.
    if (nextSample_ <= frame && nextSample_ >= from.sample) return true;
    if (!FLAC__stream_decoder_flush(decoder_) || !input_->Seek(from.offset)) return false;
    nextSample_ = from.sample;
    return true;
  }

  std::uint64_t NextSample() const { return nextSample_; }

  // Decodes on to the end of the stream, counting the samples of the frames there; bytes that
  // are no frame (a tag) count nothing, and no fault there fails the samples served before.
  std::uint64_t CountFramesBehind() {
    counting_ = true;
    counted_ = 0;
    while (FLAC__stream_decoder_get_state(decoder_) != FLAC__STREAM_DECODER_END_OF_STREAM &&
           FLAC__stream_decoder_process_single(decoder_)) {
    }
    counting_ = false;
    nextSample_ = kPastTheEnd;  // a seek starts again from a boundary
    return counted_;
  }

 private:
  static bool Refuse(std::string* reason, const std::string& text) {
    *reason = text;
    return false;
  }

  // Where the frame that starts at `sample` begins to be searched for, as reading from the start
  // found it; none in Ogg, whose pages hide the position.
  struct Boundary {
    std::uint64_t sample;
    std::uint64_t offset;
  };
  // Frames are decoded from a boundary no farther than this behind the frame a seek names.
  static constexpr std::uint64_t kBoundarySpacing = 1 << 16;
  static constexpr std::uint64_t kPastTheEnd = ~std::uint64_t{0};

  void RecordBoundary() {
    FLAC__uint64 offset = 0;
    if (!boundaries_.empty() && nextSample_ < boundaries_.back().sample + kBoundarySpacing) return;
    if (FLAC__stream_decoder_get_decode_position(decoder_, &offset)) boundaries_.push_back({nextSample_, offset});
  }

  // Decoding from the start again, which finds every frame as the first reading did.
  bool RewindToStart() {
    error_.reset();
    nextSample_ = 0;
    return FLAC__stream_decoder_flush(decoder_) && input_->Seek(0) && FLAC__stream_decoder_reset(decoder_) &&
           FLAC__stream_decoder_process_until_end_of_metadata(decoder_);
  }

  static FlacDecoder& Self(void* client) { return *static_cast<FlacDecoder*>(client); }

  static FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                 void* client) {
    InputFile& in = *Self(client).input_;
    *bytes = in.ReadSome(buffer, *bytes);
    if (*bytes > 0) return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    if (!in.ReadError().empty()) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  static FLAC__StreamDecoderSeekStatus SeekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client) {
    return Self(client).input_->Seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                             : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  static FLAC__StreamDecoderTellStatus TellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
    *offset = Self(client).input_->Position();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus LengthBytes(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                     void* client) {
    *length = Self(client).input_->Length();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* client) {
    // A read that failed is no end of the stream: the next read aborts the decoding with it.
    const InputFile& in = *Self(client).input_;
    return in.Position() >= in.Length() && in.ReadError().empty();
  }
  static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* client) {
    Self(client).Take(*frame, buffer);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) Self(client).info_ = metadata->data.stream_info;
  }
  static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
    FlacDecoder& self = Self(client);
    if (!self.error_ && !self.counting_) self.error_ = ErrorText(status);
  }

  // A frame after a decoding error holds silence in place of its samples: it is not served.
  void Take(const FLAC__Frame& frame, const FLAC__int32* const buffer[]) {
    if (counting_) {
      counted_ += frame.header.blocksize;
      return;
    }
    if (error_ || !sink_) return;
    // A frame is packed in the stream's format: one of other channels or bits cannot be served.
    if (frame.header.channels != info_->channels || frame.header.bits_per_sample != info_->bits_per_sample) {
      error_ = std::to_string(frame.header.channels) + " channels of " +
               std::to_string(frame.header.bits_per_sample) + " bits where the stream holds " +
               std::to_string(info_->channels) + " of " + std::to_string(info_->bits_per_sample);
      return;
    }
    // A frame at another rate would pass as the stream's samples although it is other sound.
    if (frame.header.sample_rate != info_->sample_rate) {
      error_ = "a frame at " + std::to_string(frame.header.sample_rate) + " Hz where the stream holds " +
               std::to_string(info_->sample_rate) + " Hz";
      return;
    }
    const unsigned bits = info_->bits_per_sample;
    const std::size_t bytes = (bits + 7) / 8;
    const SamplePacking packing{bytes, static_cast<int>(8 * bytes - bits), bits <= 8};
    // Reading from the start and from a boundary alike serve a frame only in its place.
    if (frame.header.number.sample_number != nextSample_) {
      error_ = "the next frame is numbered " + std::to_string(frame.header.number.sample_number);
      return;
    }
    const std::size_t frames = frame.header.blocksize;
    const std::size_t at = sink_->size();
    if (at == 0) *sinkFrame_ = frame.header.number.sample_number;
    sink_->resize(at + frames * bytes * frame.header.channels);
    PackPlanar(buffer, static_cast<int>(frame.header.channels), frames, packing, sink_->data() + at);
    nextSample_ = frame.header.number.sample_number + frames;
    taken_ = true;
    RecordBoundary();
  }

  std::unique_ptr<InputFile> input_;
  FLAC__StreamDecoder* decoder_ = nullptr;
  std::optional<FLAC__StreamMetadata_StreamInfo> info_;
  std::optional<std::string> error_;
  std::vector<std::uint8_t>* sink_ = nullptr;
  std::uint64_t* sinkFrame_ = nullptr;
  std::uint64_t nextSample_ = 0;
  bool taken_ = false;
  bool counting_ = false;  // behind the declared samples: frames are counted, not served
  std::uint64_t counted_ = 0;
  std::vector<Boundary> boundaries_;  // in the order of their samples
};

class FlacStream : public DecodedStream {
 public:
  FlacStream(std::unique_ptr<FlacDecoder> decoder, std::size_t frameBytes, std::uint64_t frames)
      : DecodedStream(frameBytes, frames), decoder_(std::move(decoder)) {}

 protected:
  bool DecodeMore() override {
    std::string error;
    bool reading = false;
    // The batch's first frame, where a decoding error is reported, is the one after the last good one.
    const std::uint64_t at = decoder_->NextSample();
    if (decoder_->NextFrame(batch_, batchFrame_, error, reading)) return true;
    if (error.empty()) return false;
    return reading ? FailReading(error) : FailDecoding(at, error);
  }

  std::uint64_t CountFramesBehind() override { return decoder_->CountFramesBehind(); }

  bool SeekDecoder(std::uint64_t frame) override {
    if (decoder_->SeekTo(frame)) return true;
    return FailDecoding(frame, "seek failed");
  }

 private:
  std::unique_ptr<FlacDecoder> decoder_;
};

}  // namespace

std::optional<ContainerOpening> OpenFlac(std::unique_ptr<InputFile> file, bool ogg) {
  ContainerOpening opening;
  opening.layout.container = ogg ? Container::OggFlac : Container::Flac;
  opening.layout.codec = Codec::Flac;
  auto decoder = std::make_unique<FlacDecoder>(std::move(file));
  std::string reason;
  std::string kind;
  if (!decoder->Open(ogg, &reason, &kind)) {
    opening.refusalKind = kind;
    opening.refusal = reason;
    return opening;
  }
  const FLAC__StreamMetadata_StreamInfo& info = *decoder->Info();
  SampleFormat& format = opening.layout.format;
  const auto bits = static_cast<int>(info.bits_per_sample);
  format.containerBits = 8 * ((bits + 7) / 8);
  format.validBits = bits;
  format.type = bits <= 8 ? SampleType::UInt8 : SampleType::Int;
  format.channels = static_cast<int>(info.channels);
  format.sampleRate = info.sample_rate;
  format.formatTag = 0;
  opening.layout.frames = info.total_samples;
  if (info.total_samples == 0) {
    // A stream written without seeking back holds no count; it would have to be decoded twice.
    opening.refusalKind = "not read";
    opening.refusal = "FLAC without its sample count";
    return opening;
  }
  if (std::any_of(std::begin(info.md5sum), std::end(info.md5sum), [](FLAC__byte b) { return b != 0; })) {
    opening.layout.embeddedMd5.emplace();
    std::copy(std::begin(info.md5sum), std::end(info.md5sum), opening.layout.embeddedMd5->begin());
  }
  opening.samples = std::make_unique<FlacStream>(std::move(decoder), format.FrameBytes(), info.total_samples);
  return opening;
}

}  // namespace velmaris::forms
