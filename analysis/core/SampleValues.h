#pragma once

// Samples of any supported format as numbers: integers as their signed value (8-bit unsigned
// around its centre), floats as they are. The diagnosis works on these.

#include <cstddef>
#include <cstdint>

#include "core/SampleFormat.h"

namespace velmaris {

// `samples` samples from `bytes` into `out`.
void DecodeSamples(const std::uint8_t* bytes, std::size_t samples, const SampleFormat& format, double* out);

}  // namespace velmaris
