#pragma once

// Which form a file is, by its first bytes, never by its name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/Forms.h"

namespace velmaris::forms {

class InputFile;

// A form of the table; or one recognised only to be refused ("lossy", "MP3"); or neither, left
// to the chunk reading, which says what it lacks.
struct Recognised {
  const FormRow* form = nullptr;
  std::string refusalKind;  // "lossy", "not read"
  std::string name;         // "MP3", "Ogg Vorbis", "MP4"
};

// `head` holds the file's first `size` bytes; `file`, open on it, is read where a tag in front
// hides what follows.
Recognised Recognise(const std::uint8_t* head, std::size_t size, InputFile& file);

}  // namespace velmaris::forms
