#pragma once

// Values of metadata fields as text that a terminal shows as it is: nothing from a file reaches
// it raw. Control characters show as their pictures, as the header fields' do.

#include <string>
#include <string_view>

namespace velmaris::metadata {

// Text in a single-byte code (bext, LIST INFO, chunk tags): each byte as Windows-1252, as the
// header fields are shown.
std::string ByteFieldText(std::string_view bytes);

// Text in UTF-8 (XML, Vorbis comments): valid UTF-8 as it is, but each control character as its
// picture and each C1 or bidirectional control as U+FFFD; a byte outside valid UTF-8 as
// ByteFieldText shows it.
std::string Utf8FieldText(std::string_view bytes);

// Bytes as lowercase hex, two digits each.
std::string HexText(std::string_view bytes);

}  // namespace velmaris::metadata
