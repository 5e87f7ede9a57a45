#pragma once

// Which container a file is, by its first bytes, never by its name.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmaris::forms {

class InputFile;

enum class Form {
  Unknown,  // left to the chunk reading, which says what it lacks
  Riff,     // a RIFF form behind an ID3v2 tag: WAV too
  Flac,
  OggFlac,
  WavPack,
  Aiff,
  Aifc,
  W64,
  Caf,
  Lossy,    // `name` says which
  NotRead,  // a form this program does not read, such as MP4
};

struct Recognised {
  Form form = Form::Unknown;
  std::string name;  // "MP3", "Ogg Vorbis", "MP4"
};

// `head` holds the file's first `size` bytes; `file`, open on it, is read where a tag in front
// hides what follows.
Recognised Recognise(const std::uint8_t* head, std::size_t size, InputFile& file);

}  // namespace velmaris::forms
