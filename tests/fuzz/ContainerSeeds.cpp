/*
 * Builds the starting inputs for fuzzing the comparison of two files: each seed is an options byte
 * followed by a master and a copy joined into one buffer. FLAC and WavPack copies are encoded here
 * in memory through their libraries, whose callbacks write into a shared growing buffer, while
 * AIFF, W64 and CAF files are assembled from stored sample bytes. From a few short signals come
 * matching pairs, pairs with one changed sample, cut or damaged streams and forms that are
 * refused. An encoder that fails throws, so no incomplete seed is handed on silently.
 */
#include "ContainerSeeds.h"

#include <FLAC/stream_encoder.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "FuzzHarness.h"
#include "Targets.h"
#include "compare/OffsetSearch.h"
#include "support/ByteLiteral.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace testing::bytes;

// An encoder's output in memory, written where it seeks back to (FLAC rewrites its STREAMINFO).
struct Sink {
  // Holds everything written so far; `at` is the position of the next write or read and may be
  // moved back by a seek.
  Bytes bytes;
  std::size_t at = 0;
  void Write(const void* data, std::size_t size) {
    // Grows only when the write passes the end, so a write behind a seek back replaces bytes in
    // place and leaves what follows. With 100 bytes held, 34 bytes written at 8 leave the size at
    // 100.
    if (at + size > bytes.size()) bytes.resize(at + size);
    std::memcpy(bytes.data() + at, data, size);
    at += size;
  }
};

// Both init calls in EncodeFlac pass the address of a Sink as client data, which is what makes
// this cast valid.
Sink& SinkOf(void* client) { return *static_cast<Sink*>(client); }

FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                         uint32_t, uint32_t, void* client) {
  SinkOf(client).Write(buffer, bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
// The offset is absolute. libFLAC seeks back when it finishes, to fill in the STREAMINFO fields
// known only at the end.
FLAC__StreamEncoderSeekStatus FlacSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
  SinkOf(client).at = static_cast<std::size_t>(offset);
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}
FLAC__StreamEncoderTellStatus FlacTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
  *offset = SinkOf(client).at;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}
// Only the Ogg form needs reading: libFLAC reads a page back before it rewrites it. The request is
// cut to what lies behind the position, and the inner minimum keeps that difference from wrapping
// if the position is past the end.
FLAC__StreamEncoderReadStatus FlacRead(const FLAC__StreamEncoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* client) {
  Sink& sink = SinkOf(client);
  *bytes = std::min(*bytes, sink.bytes.size() - std::min(sink.at, sink.bytes.size()));
  // No bytes left has to be reported as the end of the stream, not as a successful read of
  // nothing.
  if (*bytes == 0) return FLAC__STREAM_ENCODER_READ_STATUS_END_OF_STREAM;
  std::memcpy(buffer, sink.bytes.data() + sink.at, *bytes);
  sink.at += *bytes;
  return FLAC__STREAM_ENCODER_READ_STATUS_CONTINUE;
}

// The cast drops any fraction, so callers pass whole values; Scaled rounds for that reason.
std::vector<std::int32_t> Integers(const std::vector<double>& values) {
  std::vector<std::int32_t> out;
  for (const double v : values) out.push_back(static_cast<std::int32_t>(v));
  return out;
}

// WavPack hands over finished blocks in order, and nothing moves the position back, so each block
// is appended. A nonzero result tells the library that the write succeeded.
int WavPackBlock(void* id, void* data, std::int32_t bytes) {
  static_cast<Sink*>(id)->Write(data, static_cast<std::size_t>(bytes));
  return 1;
}

// Lets a unique_ptr close the context on every way out of EncodeWavPack, the exception included.
struct ContextClose {
  void operator()(WavpackContext* context) const { WavpackCloseFile(context); }
};

}  // namespace

// Takes interleaved samples and returns a native or Ogg FLAC stream. Without `md5`, a native
// stream gets its digest cleared at bytes 26 to 41, behind the 4-byte marker, the 4-byte block
// header and the 18 bytes of STREAMINFO that precede it. With `ogg` the setting has no effect,
// because page framing moves the digest and a page checksum covers it.
std::vector<std::uint8_t> EncodeFlac(const std::vector<double>& values, const EncodeSettings& settings) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  const auto channels = static_cast<unsigned>(settings.channels);
  const std::size_t frames = values.size() / channels;
  // The setters take effect only before the init call; the encoder refuses them afterwards.
  FLAC__stream_encoder_set_channels(encoder, channels);
  FLAC__stream_encoder_set_bits_per_sample(encoder, static_cast<unsigned>(settings.bits));
  FLAC__stream_encoder_set_sample_rate(encoder, 44100);
  FLAC__stream_encoder_set_blocksize(encoder, settings.blockFrames);
  // The streamable subset allows blocks of at most 4608 frames at this sample rate, and init fails
  // for a larger block while the subset is demanded. The seed with blocks of 65535 frames depends
  // on switching it off.
  FLAC__stream_encoder_set_streamable_subset(encoder, settings.blockFrames <= 4608);
  FLAC__stream_encoder_set_compression_level(encoder, 5);
  FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
  Sink sink;
  const FLAC__StreamEncoderInitStatus init =
      settings.ogg
          ? FLAC__stream_encoder_init_ogg_stream(encoder, FlacRead, FlacWrite, FlacSeek, FlacTell, nullptr, &sink)
          : FLAC__stream_encoder_init_stream(encoder, FlacWrite, FlacSeek, FlacTell, nullptr, &sink);
  const std::vector<std::int32_t> samples = Integers(values);
  // Each step runs only if the one before succeeded. Finishing is part of the encoding: it writes
  // the last, partly filled block and completes STREAMINFO.
  const bool done =
      init == FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
      FLAC__stream_encoder_process_interleaved(encoder, samples.data(), static_cast<unsigned>(frames)) &&
      FLAC__stream_encoder_finish(encoder);
  // Deleted before the check below, so that the exception does not leak the encoder.
  FLAC__stream_encoder_delete(encoder);
  if (!done) throw std::runtime_error("libFLAC did not encode a seed");
  // A stream without its digest holds zeros there: STREAMINFO's last 16 bytes.
  if (!settings.md5 && !settings.ogg) std::fill(sink.bytes.begin() + 26, sink.bytes.begin() + 42, 0);
  return sink.bytes;
}

std::vector<std::uint8_t> EncodeWavPack(const std::vector<double>& values, const EncodeSettings& settings) {
  // Declared before the context, so it is destroyed after it and outlives any use by the block
  // callback.
  Sink sink;
  // The last argument would receive a correction file; with none, the hybrid form stays lossy.
  std::unique_ptr<WavpackContext, ContextClose> context(WavpackOpenFileOutput(WavPackBlock, &sink, nullptr));
  WavpackConfig config{};
  config.bits_per_sample = settings.bits;
  // Rounded up to whole bytes: 20 bits take 3.
  config.bytes_per_sample = (settings.bits + 7) / 8;
  config.num_channels = settings.channels;
  // Speaker bits: 3 is front left and front right, 4 is front centre. Any channel count other than
  // 2 is given the mono mask.
  config.channel_mask = settings.channels == 2 ? 3 : 4;
  config.sample_rate = 44100;
  // 127 declares 32-bit floats with full scale at 1.0, 0 declares integers.
  config.float_norm_exp = settings.floats ? 127 : 0;
  config.flags = settings.md5 ? CONFIG_MD5_CHECKSUM : 0;
  if (settings.hybridLossy) {
    config.flags |= CONFIG_HYBRID_FLAG;
    config.bitrate = 3.0f;  // bits per sample
  }
  const std::size_t frames = values.size() / static_cast<std::size_t>(settings.channels);
  std::vector<std::int32_t> samples;
  for (const double v : values) {
    // The library takes floats as their bit patterns in 32-bit integers; a numeric cast would turn
    // everything below full scale into 0.
    samples.push_back(settings.floats ? std::bit_cast<std::int32_t>(static_cast<float>(v))
                                      : static_cast<std::int32_t>(v));
  }
  // The calls must come in this order, and the flush is needed for the samples still buffered in a
  // block not yet full.
  bool done = WavpackSetConfiguration64(context.get(), &config, static_cast<std::int64_t>(frames), nullptr) &&
              WavpackPackInit(context.get()) &&
              WavpackPackSamples(context.get(), samples.data(), static_cast<std::uint32_t>(frames)) &&
              WavpackFlushSamples(context.get());
  // A digest the decoder hands on as the file's own; its value is not checked by the target.
  unsigned char md5[16] = {0x5E, 0xED};
  // The digest is stored only when all samples are flushed, and the second flush writes the block
  // that carries it.
  if (done && settings.md5) done = WavpackStoreMD5Sum(context.get(), md5) && WavpackFlushSamples(context.get());
  if (!done) throw std::runtime_error("libwavpack did not encode a seed");
  return sink.bytes;
}

namespace {

// The same values with the sample at `index` (interleaved) one step up.
std::vector<double> OneChanged(std::vector<double> values, std::size_t index) {
  // Throws if the index is out of range, so a seed meant to differ cannot quietly equal its
  // master.
  values.at(index) += 1;
  return values;
}

// Moves values between depths: a factor of 256 takes 16-bit values to 24 bits, 1/256 takes them to
// 8.
std::vector<double> Scaled(std::vector<double> values, double factor) {
  for (double& v : values) v = std::round(v * factor);
  return values;
}

// A 10-byte header and `size` bytes of content. ID3 sizes use 7 bits a byte, so the single byte
// set here holds at most 127.
Bytes Id3Tag(std::uint8_t size) { return Cat({T("ID3"), {3, 0, 0, 0, 0, 0, size}, Fill(size)}); }

// A first page (flag 2) with one packet in one segment. The packet must stay below 255 bytes, as a
// segment of 255 would mean that the packet goes on.
Bytes OggPage(const Bytes& packet) {
  return Cat(
      {T("OggS"), {0, 2}, U64(0), U32(1), U32(0), U32(0), {1, static_cast<std::uint8_t>(packet.size())}, packet});
}

// The ramp of 64 frames in CAF as ALAC, written by sndfile-convert -alac16.
// clang-format off
const std::uint8_t kAlacRamp[] = {
    0x63, 0x61, 0x66, 0x66, 0x00, 0x01, 0x00, 0x00, 0x64, 0x65, 0x73, 0x63, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x20, 0x40, 0xE5, 0x88, 0x80, 0x00, 0x00, 0x00, 0x00, 0x61, 0x6C, 0x61, 0x63,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x6B, 0x75, 0x6B, 0x69, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x28, 0x0A, 0x0E, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x70,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAC, 0x44, 0x70, 0x61, 0x6B, 0x74, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0xC0, 0x70, 0x00, 0x00, 0x00,
    0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0x00, 0x00, 0x00, 0x00,
    0x20, 0x00, 0x10, 0x00, 0x00, 0x00, 0x80, 0x04, 0x08, 0x13, 0x08, 0x09, 0x81, 0xF8, 0xC1, 0xFF,
    0x80, 0x00, 0x00, 0x13, 0x08, 0x09, 0x81, 0xF8, 0xC1, 0xFF, 0x80, 0x00, 0x01, 0x8F, 0xF8, 0x02,
    0x4F, 0xFE, 0x00, 0x94, 0xFF, 0x80, 0x25, 0x3D, 0x9F, 0xAD, 0xF4, 0xB5, 0xBA, 0xBD, 0x3E, 0x97,
    0x43, 0x9F, 0xCD, 0xE6, 0x72, 0xB9, 0x3C, 0x8E, 0x37, 0x17, 0x87, 0xC2, 0xE0, 0x5F, 0x5D, 0x5C,
    0x5B, 0x59, 0x58, 0x56, 0x55, 0x53, 0x52, 0x50, 0x4F, 0x4E, 0x4C, 0x4B, 0x49, 0x48, 0x46, 0x45,
    0x43, 0x42, 0x41, 0x3D, 0x76, 0xDD, 0xAB, 0x15, 0xEA, 0xD4, 0xA5, 0x46, 0x84, 0xEB, 0x6B, 0xAA,
    0x89, 0xE5, 0x93, 0xFF, 0x00, 0x24, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x73, 0xE0,
};
// clang-format on

// Integer values as 16-bit samples in the byte order a file of libsndfile's forms stores them.
Bytes Stored16(const std::vector<double>& values, bool bigEndian) {
  Bytes out;
  for (const double v : values) {
    // Goes through the signed type because converting a negative double straight to an unsigned
    // one is undefined. -2 becomes 0xFFFE, stored as FF FE big-endian and FE FF little-endian.
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    const Bytes sample = bigEndian ? Bytes{static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)}
                                   : Bytes{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
    out = out + sample;
  }
  return out;
}

Bytes StoredDoubles(const std::vector<double>& values) {
  Bytes out;
  for (const double v : values) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // Highest byte first, the order of AIFF-C: 1.0 is stored as 3F F0 and six zero bytes.
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  return out;
}

}  // namespace

std::vector<Seed> ContainerSeeds() {
  const std::vector<double> stereo = Music(1000, 2);
  const std::vector<double> mono24 = Scaled(Music(700, 1), 256);
  const std::vector<double> mono8 = Scaled(Music(600, 1), 1.0 / 256);
  // WAV stores 8-bit samples unsigned and deeper ones signed, hence the type chosen by depth.
  const auto pcm = [](int bits, int channels) {
    return testing::MakeFormat(bits == 8 ? SampleType::UInt8 : SampleType::Int, bits, channels);
  };
  const Bytes master16 = testing::FormatWav(pcm(16, 2), stereo);
  const std::uint8_t chunks = OptionsByte({1, 0, true, false, true, 0});
  // Three option bytes, each tried on the plain FLAC, WavPack and AIFF pairs; most other seeds use
  // the first.
  const std::uint8_t choices[] = {chunks, OptionsByte({0, 1, true, false, false, 0}),
                                  OptionsByte({2, 2, false, true, true, 1})};
  std::vector<Seed> seeds;
  const auto add = [&seeds](const std::string& name, std::uint8_t options, const Bytes& master,
                            const Bytes& copy) {
    // The order matters: the master is the first file of the pair, the copy the second.
    seeds.push_back({name + ".pair", WithOptions(options, Join(master, copy))});
  };

  const Bytes flac16 = EncodeFlac(stereo, {});
  for (std::size_t i = 0; i < std::size(choices); ++i)
    add("flac16-" + std::to_string(i), choices[i], master16, flac16);
  // Interleaved index 1201 is frame 600, second channel.
  add("flac16-changed", chunks, master16, EncodeFlac(OneChanged(stereo, 1201), {}));
  add("flac16-no-md5", chunks, master16, EncodeFlac(stereo, {.md5 = false}));
  add("flac24-mono", chunks, testing::FormatWav(pcm(24, 1), mono24),
      EncodeFlac(mono24, {.bits = 24, .channels = 1}));
  add("flac8-mono", chunks, testing::FormatWav(pcm(8, 1), mono8), EncodeFlac(mono8, {.bits = 8, .channels = 1}));
  // Dividing 24-bit values by 16 leaves them in 20 bits, so the same numbers stand in a 24-bit
  // master and a 20-bit stream.
  add("flac20-in-24", chunks, testing::FormatWav(pcm(24, 1), Scaled(mono24, 1.0 / 16)),
      EncodeFlac(Scaled(mono24, 1.0 / 16), {.bits = 20, .channels = 1}));
  // The only seed with the encoded file in the master's place.
  add("flac-master", chunks, flac16, master16);
  // The stream starts 30 bytes into the file, behind a tag of 10 + 20 bytes.
  add("flac-behind-id3", chunks, master16, Id3Tag(20) + flac16);
  add("ogg-flac", chunks, master16, EncodeFlac(stereo, {.ogg = true}));
  // Frames of 192: the flipped byte and the cut fall behind the first of them.
  const Bytes small = EncodeFlac(stereo, {.blockFrames = 192});
  // 1000 frames make five blocks of 192 and a last one of 40.
  add("flac16-small-frames", OptionsByte({1, 1, true, false, true, 0}), master16, small);
  Bytes broken = small;
  // Flips a single bit, so the size and everything around it stay as encoded.
  broken[broken.size() / 2] ^= 0x10;
  add("flac16-broken-frame", chunks, master16, broken);
  add("flac16-cut", chunks, master16,
      Bytes(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(small.size() * 2 / 3)));
  // One frame of 65,535 constant samples in a few bytes, behind a master of 100 of them.
  const std::vector<double> constant(2 * 65535, 12345);
  add("flac16-constant-frame", chunks,
      testing::FormatWav(pcm(16, 2), std::vector<double>(constant.begin(), constant.begin() + 200)),
      EncodeFlac(constant, {.blockFrames = 65535}));
  // Long enough for the exact search's probe, with a lead-in the search finds.
  const std::vector<double> longMono8 = Scaled(Music(static_cast<std::size_t>(kProbeFrames) + 300, 1), 1.0 / 256);
  // 150 zeros, then the master without its last 150 samples: both sides have equal length, and the
  // copy runs 150 frames late.
  std::vector<double> ledIn(150, 0);
  ledIn.insert(ledIn.end(), longMono8.begin(), longMono8.end() - 150);
  add("flac8-lead-in-search", OptionsByte({1, 2, true, false, false, 0}), testing::FormatWav(pcm(8, 1), longMono8),
      EncodeFlac(ledIn, {.bits = 8, .channels = 1, .blockFrames = 512}));

  const Bytes wavpack16 = EncodeWavPack(stereo, {});
  for (std::size_t i = 0; i < std::size(choices); ++i)
    add("wavpack16-" + std::to_string(i), choices[i], master16, wavpack16);
  add("wavpack24-mono-changed", chunks, testing::FormatWav(pcm(24, 1), mono24),
      EncodeWavPack(OneChanged(mono24, 333), {.bits = 24, .channels = 1}));
  std::vector<double> floats = Music(500, 2);
  // Dividing by a power of two loses nothing in a float and brings 16-bit values within the full
  // scale of 1.0.
  for (double& v : floats) v /= 32768;
  add("wavpack-float", chunks, testing::FormatWav(testing::MakeFormat(SampleType::Float, 32, 2), floats),
      EncodeWavPack(floats, {.bits = 32, .md5 = false, .floats = true}));
  // Lossy, so the decoded samples need not equal the master's.
  add("wavpack-hybrid", chunks, master16, EncodeWavPack(stereo, {.hybridLossy = true}));
  add("wavpack16-cut", chunks, master16,
      Bytes(wavpack16.begin(), wavpack16.begin() + static_cast<std::ptrdiff_t>(wavpack16.size() / 2)));

  // AIFF, AIFF-C, W64 and CAF, read by libsndfile.
  const Bytes big = Stored16(stereo, true);
  const Bytes little = Stored16(stereo, false);
  for (std::size_t i = 0; i < std::size(choices); ++i)
    add("aiff16-" + std::to_string(i), choices[i], master16, testing::AiffFile(big, 16, 1000, nullptr));
  add("aiff16-changed", chunks, master16,
      testing::AiffFile(Stored16(OneChanged(stereo, 1201), true), 16, 1000, nullptr));
  const Bytes aiff = testing::AiffFile(big, 16, 1000, nullptr);
  add("aiff16-cut", chunks, master16,
      Bytes(aiff.begin(), aiff.begin() + static_cast<std::ptrdiff_t>(aiff.size() / 2)));
  add("aifc-sowt", chunks, master16, testing::AiffFile(little, 16, 1000, "sowt"));
  add("aifc-fl64", chunks, testing::FormatWav(testing::MakeFormat(SampleType::Float, 64, 2), floats),
      testing::AiffFile(StoredDoubles(floats), 64, 500, "fl64"));
  add("w64", chunks, master16, testing::W64File(little, 16, false));
  add("caf-lpcm", OptionsByte({2, 2, false, true, true, 1}), master16, testing::CafFile(big, 16, false, false));
  // Must give the 64 stereo frames encoded in kAlacRamp: 128 values from 1 to 1 + 37 * 127 = 4700.
  // Changing the formula alone would make this pair differ.
  std::vector<double> ramp;
  for (int i = 0; i < 128; ++i) ramp.push_back(1 + 37 * i);
  add("caf-alac", chunks, testing::FormatWav(pcm(16, 2), ramp), Bytes(std::begin(kAlacRamp), std::end(kAlacRamp)));

  // Forms refused in one line.
  add("mp3", chunks, master16, Cat({Id3Tag(10), {0xFF, 0xFB, 0x90, 0x64}, Fill(413)}));
  // 1 + 6 + 23 bytes are the 30 of a Vorbis identification header.
  add("ogg-vorbis", chunks, master16, OggPage(Cat({{1}, T("vorbis"), Fill(23)})));
  // 8 + 2 + 9 bytes are the 19 of the shortest Opus header.
  add("opus", chunks, master16, OggPage(Cat({T("OpusHead"), {1, 2}, Fill(9)})));
  add("mp4", chunks, master16, Cat({U32(0x18000000), T("ftypM4A "), Fill(16)}));
  return seeds;
}

}  // namespace velmaris::fuzz
