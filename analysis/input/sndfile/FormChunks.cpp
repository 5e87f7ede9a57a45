#include "input/sndfile/FormChunks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/LittleEndian.h"
#include "input/decoded/InputFile.h"

namespace velmaris::forms {

namespace {

// How a form lays out its chunk headers.
struct ChunkRules {
  std::uint64_t firstChunk;   // behind the form's own header
  std::uint64_t headerBytes;  // tag (or GUID) and size
  std::uint64_t align;        // chunks start at multiples of this (a pad behind an odd AIFF chunk)
  bool sizeHoldsHeader;       // W64 counts its 24-byte header in the size
  const char* dataTag;
  std::uint64_t dataPreamble;  // in front of the sound data: SSND's offset and block size, CAF's edit count
};

constexpr ChunkRules kAiff{12, 8, 2, false, "SSND", 8};
constexpr ChunkRules kW64{40, 24, 8, true, "data", 0};
constexpr ChunkRules kCaf{8, 12, 1, false, "data", 4};

// Wave64's GUIDs other than riff's: the tag, then this tail.
constexpr std::uint8_t kW64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

std::uint64_t BigEndian(const std::uint8_t* b, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | b[i];
  return value;
}

bool PrintableTag(const std::uint8_t* b) {
  return std::all_of(b, b + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

class Walk {
 public:
  Walk(InputFile& file, const ChunkRules& rules, Container container)
      : file_(file), rules_(rules), container_(container), length_(file.Length()) {}

  FormChunks Run() {
    std::uint64_t at = rules_.firstChunk;
    while (at < length_) {
      std::array<std::uint8_t, 24> header{};
      if (!Read(at, header.data(), rules_.headerBytes)) return Stray(at);
      const std::uint64_t size = Size(header.data());
      const bool isData = std::memcmp(header.data(), rules_.dataTag, 4) == 0 &&
                          (container_ != Container::W64 || std::memcmp(header.data() + 4, kW64Tail, 12) == 0);
      const bool named = container_ == Container::W64 || PrintableTag(header.data());
      if (!named || (container_ == Container::W64 && size < rules_.headerBytes)) return Stray(at);
      const std::uint64_t payload = at + rules_.headerBytes;
      const std::uint64_t payloadBytes = rules_.sizeHoldsHeader ? size - rules_.headerBytes : size;
      if (isData && !found_.dataFound) {
        if (!TakeData(payload, payloadBytes, size)) return found_;
      } else if (payloadBytes > length_ - std::min(length_, payload)) {
        return Stray(at);
      }
      const std::uint64_t end = payload + payloadBytes;
      at = end + (rules_.align - end % rules_.align) % rules_.align;
    }
    return found_;
  }

 private:
  bool Read(std::uint64_t at, std::uint8_t* out, std::uint64_t size) {
    return size <= length_ - at && file_.Seek(at) && file_.ReadSome(out, static_cast<std::size_t>(size)) == size;
  }

  bool ZerosFrom(std::uint64_t at) {
    std::array<std::uint8_t, 24> bytes{};
    const auto size = static_cast<std::size_t>(length_ - at);
    return Read(at, bytes.data(), size) &&
           std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size),
                       [](std::uint8_t b) { return b == 0; });
  }

  std::uint64_t Size(const std::uint8_t* header) const {
    if (container_ == Container::W64) return le::U64(header + 16);
    if (container_ == Container::Caf) return BigEndian(header + 4, 8);
    return BigEndian(header + 4, 4);
  }

  // The first data chunk. False where the walk ends with it: the data run to the end of the file
  // (CAF's size -1), or past it.
  bool TakeData(std::uint64_t payload, std::uint64_t payloadBytes, std::uint64_t size) {
    found_.dataFound = true;
    std::uint64_t preamble = rules_.dataPreamble;
    if (container_ != Container::W64 && container_ != Container::Caf) {
      std::array<std::uint8_t, 4> offset{};
      if (Read(payload, offset.data(), offset.size())) preamble += BigEndian(offset.data(), 4);
    }
    found_.dataOffset = payload + std::min(preamble, payloadBytes);
    const std::uint64_t present = length_ - std::min(length_, found_.dataOffset);
    if (container_ == Container::Caf && size == UINT64_MAX) {
      found_.declaredBytes = found_.presentBytes = present;
      return false;
    }
    found_.declaredBytes = payloadBytes - std::min(preamble, payloadBytes);
    found_.presentBytes = std::min(found_.declaredBytes, present);
    return !found_.Cut();
  }

  // A few zero bytes too short for a chunk header hold no chunk and no sound: the pad byte that
  // libsndfile's ALAC writer leaves behind the data, say.
  FormChunks Stray(std::uint64_t at) {
    if (length_ - at < rules_.headerBytes && ZerosFrom(at)) return found_;
    found_.strayOffset = at;
    found_.strayBytes = length_ - at;
    return found_;
  }

  InputFile& file_;
  const ChunkRules& rules_;
  const Container container_;
  const std::uint64_t length_;
  FormChunks found_;
};

}  // namespace

FormChunks WalkFormChunks(InputFile& file, Container container) {
  switch (container) {
    case Container::Aiff:
    case Container::Aifc: return Walk(file, kAiff, container).Run();
    case Container::W64: return Walk(file, kW64, container).Run();
    case Container::Caf: return Walk(file, kCaf, container).Run();
    default: return {};
  }
}

}  // namespace velmaris::forms
