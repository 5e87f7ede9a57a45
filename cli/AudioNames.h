#pragma once

// Which names folder mode takes for audio files, and how a master finds its copy under another
// extension (a WAV master beside its FLAC archive copy).

#include <string>
#include <string_view>

#include "input/Forms.h"

namespace velmaris::cli {

// The extensions velmaris-cli reads, lower case, without the dot: those of the table of forms.
inline constexpr const auto& kAudioExtensions = kFormExtensions;

// The extension of the last part of `relative`, lower case, without the dot; empty where none.
std::string ExtensionOf(std::string_view relative);
// `relative` without its extension and the dot.
std::string_view StemOf(std::string_view relative);

// A name taken for an audio file: one of kAudioExtensions in any ASCII letter case, not hidden.
bool IsAudioFileName(std::string_view name);
// `extension` (with or without its dot, any case) as one of kAudioExtensions; empty where it
// is none of them.
std::string AudioExtension(std::string_view extension);

}  // namespace velmaris::cli
