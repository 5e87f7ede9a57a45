#pragma once

// The texts of the format lines, for a pair read by its canonical headers and for a pair read by
// chunks.

#include <cstdint>
#include <string>

#include "input/DataLayout.h"

namespace velmaris {

// "2 (Stereo)": the canonical reading's words, which call every count but 1 stereo.
std::string CanonicalChannelText(std::int16_t channels);
// "1 (Mono)", "2 (Stereo)", otherwise the bare count.
std::string ChannelText(int channels);
// "16 / 24 bit", and "32 / 32 bit float" where both hold float samples.
std::string ResolutionText(const SampleFormat& a, const SampleFormat& b);
// "78 + 1764000 / 44 + 1764000 bytes"; "-" for a file that is no WAV file.
std::string SampleDataText(const DataLayout& a, const DataLayout& b);
// "FLAC", "WAV", "RF64": what holds the samples; "-" for a form no reader knows.
std::string ContainerText(const DataLayout& layout);
// A playing time as minutes and seconds, "02:05.50"; the sign, if any, in front.
std::string TimeText(double seconds, const std::string& separator);
// "16-bit integer stereo 44100 Hz", for the line that says why a pair is not comparable.
std::string FormatDescription(const DataLayout& layout);

}  // namespace velmaris
