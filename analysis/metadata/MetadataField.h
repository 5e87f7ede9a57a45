#pragma once

// The metadata of a file as a list of fields: whatever it carries besides its samples, each
// field named by its group and name, its value as text a terminal shows safely, and where a tag
// means the same in every container, that meaning, so that tags are matched across containers.

#include <string>
#include <vector>

namespace velmaris::metadata {

// Groups of fields, as the text and the JSON name them.
namespace group {
inline constexpr const char* kBext = "bext";
inline constexpr const char* kIxml = "iXML";
inline constexpr const char* kAxml = "axml";
inline constexpr const char* kListInfo = "LIST INFO";
inline constexpr const char* kCue = "cue";
inline constexpr const char* kSmpl = "smpl";
inline constexpr const char* kFmt = "fmt";
inline constexpr const char* kId3 = "id3";
inline constexpr const char* kChunk = "chunk";  // a chunk compared by its digest, named by its tag
}  // namespace group

struct MetadataField {
  std::string group;  // "bext", "iXML", "LIST INFO", ... (group:: names the WAV family's)
  // Unique in its group within one file: a repeated field carries its number ("CodingHistory 2",
  // "cue 3 Position", an XML element's path with its index where it repeats).
  std::string name;
  std::string value;  // escaped for the terminal (FieldText.h)
  // A tag's meaning as TagLib's property map names it ("TITLE", "ARTIST", "DATE"), so that
  // LIST INFO INAM and a Vorbis comment TITLE are one field; empty for a field of its container
  // only. Where it is set, fields are matched by it instead of by group and name.
  std::string meaning;

  bool operator==(const MetadataField&) const = default;
};

// A fault of the metadata that leaves a part of it unread or read in part: malformed XML, a
// chunk larger than is read. Listed beside the fields, never blocking the comparison of samples.
struct MetadataFault {
  std::string name;   // stable, for JSON: "xml_malformed", "chunk_capped", ...
  std::string text;   // such as "malformed XML"
  std::string value;  // such as the chunk's tag and where the fault stands, escaped

  bool operator==(const MetadataFault&) const = default;
};

struct FileMetadata {
  std::vector<MetadataField> fields;  // in file order
  std::vector<MetadataFault> faults;

  bool operator==(const FileMetadata&) const = default;
};

}  // namespace velmaris::metadata
