/*
 * Turns samples and header fields into WAV bytes and puts them on disk in folders that clean up
 * after themselves. WavBuilder collects samples and tail bytes and joins them behind a header only
 * when Bytes or WriteTo is called, which lets a test bend single fields first. FormatWav and
 * SoxHeader work without the builder for other sample formats, the first returning a complete file
 * and the second only what precedes the samples. Header fields are written as they stand, so sizes
 * that contradict the data reach the file unchanged.
 */
#include "WavWriter.h"

#include <bit>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "support/ByteLiteral.h"

namespace velmaris::testing {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::int16_t value) {
  // Going through the unsigned type keeps the bit pattern and makes the shift fill with zeros: -2
  // is FFFE and is written as FE FF.
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

template <std::size_t N>
void PutText(std::vector<std::uint8_t>& out, const std::array<char, N>& text) {
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// N must be spelled out, as in Text<4>("RIFF"). The array bound N + 1 takes in the terminator, so
// a literal of the wrong length does not compile, and the terminator is not copied.
template <std::size_t N>
std::array<char, N> Text(const char (&literal)[N + 1]) {
  std::array<char, N> text{};
  for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
  return text;
}

}  // namespace

WaveHeader CanonicalHeader(std::int32_t dataBytes) {
  WaveHeader h;
  h.RiffId = Text<4>("RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
  h.RiffSize = dataBytes + 36;
  h.WaveFmtId = Text<8>("WAVEfmt ");
  h.FmtSize = 16;
  h.FormatTag = 1;
  h.ChannelCount = 2;
  h.SamplesPerSec = 44100;
  h.BytesPerSec = 44100 * 4;
  h.BlockAlign = 4;
  h.SampleBits = 16;
  h.DataId = Text<4>("data");
  h.DataSize = dataBytes;
  return h;
}

// The order of these calls is the file layout, and the widths add up to 44 bytes. Nothing is
// checked or corrected.
std::vector<std::uint8_t> EncodeHeader(const WaveHeader& h) {
  std::vector<std::uint8_t> out;
  out.reserve(kWaveHeaderSize);
  PutText(out, h.RiffId);
  Put32(out, h.RiffSize);
  PutText(out, h.WaveFmtId);
  Put32(out, h.FmtSize);
  Put16(out, h.FormatTag);
  Put16(out, h.ChannelCount);
  Put32(out, h.SamplesPerSec);
  Put32(out, h.BytesPerSec);
  Put16(out, h.BlockAlign);
  Put16(out, h.SampleBits);
  PutText(out, h.DataId);
  Put32(out, h.DataSize);
  return out;
}

std::vector<std::uint8_t> EncodeSamples(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() * 2);
  for (std::int16_t s : samples) Put16(out, s);
  return out;
}

// Samples, Frames and ZeroFrames all append to the same list, so calls add up in the order they
// are made.
WavBuilder& WavBuilder::Samples(std::vector<std::int16_t> interleaved) {
  samples_.insert(samples_.end(), interleaved.begin(), interleaved.end());
  return *this;
}

WavBuilder& WavBuilder::Frames(const std::vector<std::pair<std::int16_t, std::int16_t>>& frames) {
  for (const auto& [left, right] : frames) {
    samples_.push_back(left);
    samples_.push_back(right);
  }
  return *this;
}

WavBuilder& WavBuilder::ZeroFrames(std::size_t count) {
  samples_.insert(samples_.end(), 2 * count, 0);
  return *this;
}

// Tail bytes stay out of the derived sizes. They lie behind the declared data unless the header is
// edited to cover them.
WavBuilder& WavBuilder::Tail(std::vector<std::uint8_t> bytes) {
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Drops any edits made earlier through EditHeader.
WavBuilder& WavBuilder::Header(const WaveHeader& header) {
  header_ = header;
  headerGiven_ = true;
  return *this;
}

WaveHeader& WavBuilder::EditHeader() {
  // The first call fixes the header from the samples present at that moment. Samples added later
  // no longer change its sizes, so add them before editing. Further calls return the same header
  // with its earlier edits.
  if (!headerGiven_) {
    header_ = CanonicalHeader(static_cast<std::int32_t>(samples_.size() * 2));
    headerGiven_ = true;
  }
  return header_;
}

std::vector<std::uint8_t> WavBuilder::Bytes() const {
  // A derived header is not stored, so a builder without a given header can take more samples
  // after this call and still get fitting sizes next time.
  const WaveHeader header =
      headerGiven_ ? header_ : CanonicalHeader(static_cast<std::int32_t>(samples_.size() * 2));
  std::vector<std::uint8_t> out = EncodeHeader(header);
  const auto samples = EncodeSamples(samples_);
  out.insert(out.end(), samples.begin(), samples.end());
  out.insert(out.end(), tail_.begin(), tail_.end());
  return out;
}

void WavBuilder::WriteTo(const std::filesystem::path& path) const { WriteBytes(path, Bytes()); }

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: if the file did not open, the stream is already in a failed state
  // and the write does nothing.
  if (!out) throw std::runtime_error("cannot write test file " + path.string());
}

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("velmaris-test-" + std::to_string(random()) + std::to_string(random()));
    // False means the name is already taken, so another is tried. This keeps the folder fresh, and
    // the destructor deletes only what this object created. Other failures throw from the call
    // itself.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

SampleFormat MakeFormat(SampleType type, int bits, int channels) {
  SampleFormat f;
  f.type = type;
  f.containerBits = bits;
  f.validBits = bits;
  f.channels = channels;
  f.sampleRate = 44100;
  return f;
}

std::vector<std::uint8_t> FormatWav(const SampleFormat& format, const std::vector<double>& samples) {
  // Whole bytes per sample: 24 bits give 3.
  const int width = format.containerBits / 8;
  std::vector<std::uint8_t> data;
  for (const double v : samples) {
    std::uint64_t bits = 0;
    if (format.type == SampleType::Float) {
      bits = format.containerBits == 32 ? std::bit_cast<std::uint32_t>(static_cast<float>(v))
                                        : std::bit_cast<std::uint64_t>(v);
    } else if (format.type == SampleType::UInt8) {
      // 8-bit WAV samples are unsigned around 128: -128 becomes 0, 0 becomes 128 and 127 becomes
      // 255.
      bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + 0x80);
    } else {
      bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
    // Only the low bytes are kept, which is what wraps a value to its container. -2 in 24 bits is
    // written as FE FF FF.
    for (int i = 0; i < width; ++i) data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  const auto blockAlign = static_cast<std::int32_t>(width * format.channels);
  // The fmt chunk keeps its 16 bytes in each format, so the canonical sizes still hold and only
  // the format fields are replaced. For 24-bit stereo the block is 6 bytes and the rate 264600
  // bytes per second.
  WaveHeader h = CanonicalHeader(static_cast<std::int32_t>(data.size()));
  h.FormatTag = static_cast<std::int16_t>(format.type == SampleType::Float ? 3 : 1);
  h.ChannelCount = static_cast<std::int16_t>(format.channels);
  h.SamplesPerSec = static_cast<std::int32_t>(format.sampleRate);
  h.BytesPerSec = static_cast<std::int32_t>(format.sampleRate) * blockAlign;
  h.BlockAlign = static_cast<std::int16_t>(blockAlign);
  h.SampleBits = static_cast<std::int16_t>(format.containerBits);
  std::vector<std::uint8_t> out = EncodeHeader(h);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<std::uint8_t> SoxHeader(const SampleFormat& format, std::uint64_t dataBytes) {
  using namespace bytes;
  const auto block = format.FrameBytes();
  const auto channels = static_cast<std::uint64_t>(format.channels);
  const auto bits = static_cast<std::uint64_t>(format.containerBits);
  const bool isFloat = format.type == SampleType::Float;
  // 16-bit stereo keeps tag 1, while 24-bit mono and 16-bit with six channels become extensible.
  // Float keeps tag 3 whatever its width or channel count.
  const bool extensible = !isFloat && (bits > 16 || channels > 2);
  const std::uint64_t tag = isFloat ? 3 : extensible ? 0xFFFE : 1;
  Bytes fmt = Cat(
      {U16(tag), U16(channels), U32(format.sampleRate), U32(format.sampleRate * block), U16(block), U16(bits)});
  Bytes extra;
  if (isFloat) {
    // A zero extension size takes fmt from 16 to 18 bytes. The fact chunk then holds the frame
    // count: 800 bytes of 32-bit stereo are 100 frames.
    fmt = fmt + U16(0);
    extra = Chunk("fact", U32(dataBytes / block));
  } else if (extensible) {
    // The mask has one bit per speaker, two for stereo and six for six channels. Other counts get
    // 0, which assigns no speakers.
    const std::uint64_t mask = channels == 2 ? 0x3 : channels == 6 ? 0x3F : 0;
    const Bytes pcmGuid = Cat({U32(1), U16(0), U16(0x10), {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}});
    // 22 counts what follows it: 2 bytes of valid bits, 4 of mask and 16 of GUID. fmt reaches 40
    // bytes.
    fmt = Cat({fmt, U16(22), U16(bits), U32(mask), pcmGuid});
  }
  // The data chunk ends after its size, because the caller supplies the samples.
  const Bytes chunks = Cat({Chunk("fmt ", fmt), extra, T("data"), U32(dataBytes)});
  // The RIFF size must count those absent samples too. In the plain form the chunks take 32 bytes,
  // and 4 more for WAVE give 36 + dataBytes, as in CanonicalHeader.
  return Cat({T("RIFF"), U32(chunks.size() + 4 + dataBytes), T("WAVE"), chunks});
}

}  // namespace velmaris::testing
