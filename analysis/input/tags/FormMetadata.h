#pragma once

// The metadata of a file of a form other than RIFF, read from the open file through the file
// layer: its tags through TagLib, the rest from our own walk of its blocks or chunks.

#include "input/Forms.h"
#include "metadata/MetadataField.h"

namespace velmaris::forms {

class InputFile;

// `container` names the file's form; a RIFF form, or none, reads nothing.
metadata::FileMetadata ReadFormMetadata(InputFile& file, Container container);

metadata::FileMetadata ReadFlacMetadata(InputFile& file);
metadata::FileMetadata ReadWavPackMetadata(InputFile& file);
metadata::FileMetadata ReadAiffMetadata(InputFile& file);
metadata::FileMetadata ReadCafMetadata(InputFile& file);

}  // namespace velmaris::forms
