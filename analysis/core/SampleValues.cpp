#include "core/SampleValues.h"

#include "core/SampleCodec.h"

namespace velmaris {

void DecodeSamples(const std::uint8_t* bytes, std::size_t samples, const SampleFormat& format, double* out) {
  // 16 bits is the common case: a loop of its own that the compiler vectorises.
  if (format.type == SampleType::Int && format.containerBits == 16) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = le::S16(bytes + 2 * i);
    return;
  }
  // 24 bits, the finer format of most pairs compared by value, likewise.
  if (format.type == SampleType::Int && format.containerBits == 24) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = le::S24(bytes + 3 * i);
    return;
  }
  const std::size_t width = format.SampleBytes();
  if (format.type == SampleType::Float) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = FloatSample(bytes + i * width, format);
    return;
  }
  for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<double>(IntegerSample(bytes + i * width, format));
}

}  // namespace velmaris
