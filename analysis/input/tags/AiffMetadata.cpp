#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/decoded/InputFile.h"
#include "input/tags/FormMetadata.h"
#include "input/tags/StoredRiff.h"
#include "input/tags/TagFields.h"
#include "input/tags/TagStream.h"
#include "metadata/FieldText.h"

namespace velmaris::forms {

namespace {

// Text chunks kept whole; their meaning as TagLib's property map names it.
struct TextChunk {
  const char* tag;
  const char* meaning;
};
constexpr TextChunk kTextChunks[] = {
    {"NAME", "TITLE"}, {"AUTH", "ARTIST"}, {"(c) ", "COPYRIGHT"}, {"ANNO", "COMMENT"}};
// Past this, a chunk's contents are not read: a text or marker chunk is far smaller.
constexpr std::uint64_t kLargestRead = 16 << 20;

using Bytes = std::vector<std::uint8_t>;

// COMT: comments, each with its time stamp and the marker it belongs to.
void AddComments(const Bytes& chunk, metadata::FileMetadata& out) {
  if (chunk.size() < 2) return;
  std::size_t at = 2;
  for (std::uint64_t n = 1, count = BigEndianAt(chunk.data(), 2); n <= count; ++n) {
    if (chunk.size() - at < 8) return AddFault(out, "chunk_cut", "chunk cut short", "COMT");
    const std::uint64_t marker = BigEndianAt(&chunk[at + 4], 2);
    const auto size = static_cast<std::size_t>(BigEndianAt(&chunk[at + 6], 2));
    at += 8;
    if (chunk.size() - at < size) return AddFault(out, "chunk_cut", "chunk cut short", "COMT");
    std::string value =
        metadata::ByteFieldText(std::string(reinterpret_cast<const char*>(chunk.data() + at), size));
    if (marker != 0) value += " (marker " + std::to_string(marker) + ")";
    out.fields.push_back({"AIFF COMT", "comment " + std::to_string(n), value, ""});
    at = std::min(chunk.size(), at + size + size % 2);  // the last one may lack its pad byte
  }
}

// MARK: each marker by its id, its position in frames and its name.
void AddMarkers(const Bytes& chunk, metadata::FileMetadata& out) {
  if (chunk.size() < 2) return;
  std::size_t at = 2;
  for (std::uint64_t count = BigEndianAt(chunk.data(), 2); count > 0; --count) {
    if (chunk.size() - at < 7) return AddFault(out, "chunk_cut", "chunk cut short", "MARK");
    const std::uint64_t id = BigEndianAt(&chunk[at], 2);
    const std::uint64_t position = BigEndianAt(&chunk[at + 2], 4);
    const std::size_t length = chunk[at + 6];
    at += 7;
    if (chunk.size() - at < length) return AddFault(out, "chunk_cut", "chunk cut short", "MARK");
    const std::string name =
        metadata::ByteFieldText(std::string(reinterpret_cast<const char*>(chunk.data() + at), length));
    out.fields.push_back({"AIFF MARK", "marker " + std::to_string(id),
                          "frame " + std::to_string(position) + " '" + name + "'", ""});
    // The count byte and the text fill an even number of bytes; the last may lack its pad byte.
    at = std::min(chunk.size(), at + length + (length + 1) % 2);
  }
}

void AddChunk(const std::string& tag, const Bytes& chunk, int& annotations, metadata::FileMetadata& out) {
  for (const TextChunk& text : kTextChunks) {
    if (tag != text.tag) continue;
    std::string name = tag == "(c) " ? "(c)" : tag;
    // ANNO may repeat; the first holds the meaning of a comment.
    const bool first = tag != "ANNO" || annotations++ == 0;
    if (!first) name.append(" ").append(std::to_string(annotations));
    out.fields.push_back(
        {"AIFF", name, metadata::ByteFieldText(TextOf(chunk.data(), chunk.size())), first ? text.meaning : ""});
  }
  if (tag == "COMT") AddComments(chunk, out);
  if (tag == "MARK") AddMarkers(chunk, out);
}

// The chunks behind the FORM header, by their sizes, each padded to an even length.
void WalkChunks(InputFile& file, metadata::FileMetadata& out) {
  Bytes header, chunk;
  int annotations = 0;
  for (std::uint64_t at = 12; file.Length() - at >= 8;) {
    if (!ReadBytesAt(file, at, 8, header)) return;
    const std::string tag(header.begin(), header.begin() + 4);
    const std::uint64_t size = BigEndianAt(&header[4], 4);
    at += 8;
    if (size > file.Length() - at)
      return AddFault(out, "chunk_past_end", "chunk runs past the end",
                      metadata::ByteFieldText(tag) + ": " + std::to_string(size) + " bytes");
    const bool wanted =
        tag == "COMT" || tag == "MARK" || tag == "NAME" || tag == "AUTH" || tag == "(c) " || tag == "ANNO";
    if (wanted && size <= kLargestRead && ReadBytesAt(file, at, static_cast<std::size_t>(size), chunk))
      AddChunk(tag, chunk, annotations, out);
    at += size + size % 2;
    if (at > file.Length()) return;
  }
}

}  // namespace

metadata::FileMetadata ReadAiffMetadata(InputFile& file) {
  metadata::FileMetadata out;
  WalkChunks(file, out);
  // sox writes its comment into COMT, not ANNO: the first is the file's comment where no ANNO is.
  auto& fields = out.fields;
  if (std::none_of(fields.begin(), fields.end(),
                   [](const metadata::MetadataField& f) { return f.meaning == "COMMENT"; })) {
    const auto comment = std::find_if(fields.begin(), fields.end(),
                                      [](const metadata::MetadataField& f) { return f.group == "AIFF COMT"; });
    if (comment != fields.end()) comment->meaning = "COMMENT";
  }
  TagStream stream(file);
  TagLib::RIFF::AIFF::File aiff(&stream, false);
  if (aiff.isValid() && aiff.hasID3v2Tag()) AddTagFields(aiff.tag()->properties(), "ID3v2", out.fields);
  return out;
}

}  // namespace velmaris::forms
