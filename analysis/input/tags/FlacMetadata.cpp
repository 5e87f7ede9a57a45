/*
 * Collects a FLAC file's metadata in two passes over the same input. TagLib gives the Vorbis,
 * ID3v2 and ID3v1 tags and the pictures; then a walk over the metadata blocks gives the cuesheet
 * and the WAV chunks stored in APPLICATION blocks. The passes are independent: where TagLib finds
 * the file invalid, a fault is added and the blocks are still walked. The stored chunks are
 * gathered during the walk and turned into fields only after it.
 */
#include <openssl/evp.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <cstdio>
#include <map>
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

// Block types as the FLAC format numbers them, found in the low 7 bits of a block header's first
// byte.
constexpr int kApplication = 2;
constexpr int kCueSheet = 5;

// Lower-case hex, two digits a byte: the 32 bytes of a SHA-256 give 64 characters. `two` has a
// third place for the NUL that snprintf writes.
std::string Sha256Hex(const TagLib::ByteVector& data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    std::array<char, 3> two{};
    std::snprintf(two.data(), two.size(), "%02x", digest[i]);
    hex += two.data();
  }
  return hex;
}

// The type is the index into the table, so the order of the names must stay: 3 is "Front cover".
// Numbers outside 0 to 20 come back as text, such as "type 21".
std::string PictureTypeName(int type) {
  static const char* const kNames[] = {"Other",
                                       "File icon",
                                       "Other file icon",
                                       "Front cover",
                                       "Back cover",
                                       "Leaflet page",
                                       "Media",
                                       "Lead artist",
                                       "Artist",
                                       "Conductor",
                                       "Band",
                                       "Composer",
                                       "Lyricist",
                                       "Recording location",
                                       "During recording",
                                       "During performance",
                                       "Movie screen capture",
                                       "Coloured fish",
                                       "Illustration",
                                       "Band logo",
                                       "Publisher logo"};
  if (type >= 0 && type < static_cast<int>(std::size(kNames))) return kNames[type];
  return "type " + std::to_string(type);
}

// One field per picture, named by its type (and its place where a type repeats): the data by
// their size and digest, never as bytes.
void AddPictures(TagLib::FLAC::File& flac, std::vector<metadata::MetadataField>& fields) {
  std::map<std::string, int> seen;
  for (const TagLib::FLAC::Picture* picture : flac.pictureList()) {
    std::string name = PictureTypeName(picture->type());
    // The first of a type keeps the plain name; the second front cover becomes "Front cover 2".
    if (++seen[name] > 1) name.append(" ").append(std::to_string(seen[name]));
    std::string value = metadata::Utf8FieldText(Utf8(picture->mimeType())) + ", " +
                        std::to_string(picture->data().size()) + " bytes, sha256 " + Sha256Hex(picture->data());
    if (!picture->description().isEmpty())
      value += ", '" + metadata::Utf8FieldText(Utf8(picture->description())) + "'";
    fields.push_back({"FLAC picture", name, value, ""});
  }
}

void AddTags(InputFile& file, metadata::FileMetadata& out) {
  // The stream is declared before the TagLib file, which holds a pointer to it, so that it is
  // destroyed after it.
  TagStream stream(file);
  TagLib::FLAC::File flac(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!flac.isValid()) {
    AddFault(out, "tags_unread", "tags cannot be read", "FLAC");
    return;
  }
  // Each tag kind is asked for only where the file has it. The group name keeps the kinds apart,
  // so a title in both Vorbis and ID3v2 gives two fields.
  if (flac.hasXiphComment()) AddTagFields(flac.xiphComment()->properties(), "Vorbis", out.fields);
  AddPictures(flac, out.fields);
  if (flac.hasID3v2Tag()) AddTagFields(flac.ID3v2Tag()->properties(), "ID3v2", out.fields);
  if (flac.hasID3v1Tag()) AddTagFields(flac.ID3v1Tag()->properties(), "ID3v1", out.fields);
}

// At least two digits: 7 gives "track 07". The number comes from a single byte, so the longest
// name, "track 255", fits the buffer.
std::string TrackName(unsigned number) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "track %02u", number);
  return name.data();
}

// The cuesheet's catalog, and each track's ISRC and index points as sample offsets.
void AddCueSheet(const std::vector<std::uint8_t>& block, metadata::FileMetadata& out) {
  // The head is 396 bytes: the catalog (128), the lead-in length (8), flags and reserved bytes
  // (259) and the track count (1), which is thus its last byte. A track's 36 bytes end with its
  // index count, at 35.
  constexpr std::size_t kHead = 128 + 8 + 259 + 1, kTrack = 36, kIndex = 12;
  auto& fields = out.fields;
  if (block.size() < kHead) {
    AddFault(out, "chunk_cut", "chunk cut short", "CUESHEET");
    return;
  }
  const std::string catalog = metadata::ByteFieldText(TextOf(block.data(), 128));
  if (!catalog.empty()) fields.push_back({"FLAC cuesheet", "catalog", catalog, ""});
  std::size_t at = kHead;
  for (unsigned tracks = block[kHead - 1]; tracks > 0; --tracks) {
    // Tested before each advance, so `at` never passes the block's end and the subtraction cannot
    // wrap. Fields pushed before the fault stay.
    if (block.size() - at < kTrack) return AddFault(out, "chunk_cut", "chunk cut short", "CUESHEET");
    const std::uint64_t offset = BigEndianAt(&block[at], 8);
    const std::string track = TrackName(block[at + 8]);
    const std::string isrc = metadata::ByteFieldText(TextOf(&block[at + 9], 12));
    if (!isrc.empty()) fields.push_back({"FLAC cuesheet", track + " ISRC", isrc, ""});
    unsigned indices = block[at + 35];
    at += kTrack;
    for (; indices > 0; --indices, at += kIndex) {
      if (block.size() - at < kIndex) return AddFault(out, "chunk_cut", "chunk cut short", "CUESHEET");
      // An index is stored relative to its track: a track at 588000 with an index at 588 gives
      // 588588.
      fields.push_back({"FLAC cuesheet", track + " index " + std::to_string(block[at + 8]),
                        std::to_string(offset + BigEndianAt(&block[at], 8)), ""});
    }
  }
}

// The blocks libFLAC reads and TagLib does not: the cuesheet, and the WAV chunks flac keeps in
// APPLICATION blocks "riff". Padding and the seek table hold nothing of the recording.
void WalkBlocks(InputFile& file, StoredChunks& stored, metadata::FileMetadata& out) {
  std::vector<std::uint8_t> header;
  std::uint64_t at = 4;
  for (bool last = false; !last;) {
    if (!ReadBytesAt(file, at, 4, header))
      return AddFault(out, "block_past_end", "block runs past the end", "FLAC metadata");
    // The top bit marks the last block, the other seven give the type: 0x85 is a cuesheet that
    // ends the metadata.
    last = (header[0] & 0x80) != 0;
    const int type = header[0] & 0x7F;
    // Three bytes hold at most 16777215, which bounds the block read below without a cap of its
    // own.
    const auto size = static_cast<std::size_t>(BigEndianAt(&header[1], 3));
    at += 4;
    if (type == kApplication || type == kCueSheet) {
      std::vector<std::uint8_t> block;
      if (!ReadBytesAt(file, at, size, block))
        return AddFault(out, "block_past_end", "block runs past the end", "FLAC metadata");
      if (type == kCueSheet) AddCueSheet(block, out);
      // The size is tested first, as an APPLICATION block shorter than its 4-byte id has nothing
      // to compare. The id is cut off before the rest is stored.
      if (type == kApplication && size >= 4 && std::equal(block.begin(), block.begin() + 4, "riff"))
        stored.Add(block.data() + 4, size - 4, out);
    }
    // Other block types are passed by their size without being read. Where that leads past the end
    // and another block should follow, the next header read reports it.
    at += size;
  }
}

}  // namespace

// Tags come first in the fields, then the cuesheet, then the stored WAV chunks. The walk starts at
// byte 4, right behind "fLaC", so it runs only where the file begins with those bytes.
metadata::FileMetadata ReadFlacMetadata(InputFile& file) {
  metadata::FileMetadata out;
  AddTags(file, out);
  std::vector<std::uint8_t> magic;
  // An ID3v2 tag in front of the stream moves the blocks; libFLAC passes it, and so does TagLib.
  if (ReadBytesAt(file, 0, 4, magic) && std::equal(magic.begin(), magic.end(), "fLaC")) {
    StoredChunks stored;
    WalkBlocks(file, stored, out);
    stored.ReadInto(out);
  }
  return out;
}

}  // namespace velmaris::forms
