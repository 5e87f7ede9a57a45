/*
 * Builds whole audio files in memory by appending fields to a byte vector, without touching the
 * sample bytes it is given. The Put overloads write numbers and tags, and the three public
 * functions stack them in file order. An inner part is finished before the part around it, because
 * the outer size counts the inner bytes. What a size covers differs by format: AIFF and CAF count
 * the payload alone, W64 counts its 24-byte chunk header too.
 */
#include "support/ContainerForms.h"

#include <array>
#include <bit>
#include <cstring>

namespace velmaris::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes go on by resize and copy: GCC 12 warns, wrongly, of an overflow where a vector that
// starts empty grows by insert.
void Append(Bytes& out, const std::uint8_t* bytes, std::size_t count) {
  // The old end is noted before the resize moves it, and the copy needs the new storage. An empty
  // source may have a null pointer, which memcpy must not get.
  const std::size_t at = out.size();
  out.resize(at + count);
  if (count > 0) std::memcpy(out.data() + at, bytes, count);
}
void Append(Bytes& out, const Bytes& more) { Append(out, more.data(), more.size()); }
// Writes the low `bytes` bytes of the value, at most 8. 0x1234 in two bytes gives 12 34 big-endian
// and 34 12 little-endian.
void Put(Bytes& out, std::uint64_t value, int bytes, bool bigEndian) {
  std::array<std::uint8_t, 8> field{};
  for (int i = 0; i < bytes; ++i)
    field[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - i : i)));
  Append(out, field.data(), static_cast<std::size_t>(bytes));
}
// Takes exactly four characters, so a tag such as "fmt " needs its space.
void Put(Bytes& out, const char* tag) { Append(out, reinterpret_cast<const std::uint8_t*>(tag), 4); }

// An 80-bit extended float of a whole rate, as AIFF's COMM holds it.
Bytes Extended(std::uint32_t rate) {
  // For 44100 the bit width is 16 and the exponent 15, stored as 16398. The shift by 48 brings the
  // leading one to the top bit, which this format stores explicitly.
  const auto exponent = static_cast<int>(std::bit_width(rate)) - 1;
  Bytes out;
  Put(out, static_cast<std::uint64_t>(16383 + exponent), 2, true);
  Put(out, std::uint64_t{rate} << (63 - exponent), 8, true);
  return out;
}

Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out;
  Put(out, id);
  Put(out, body.size(), 4, true);
  Append(out, body);
  // The pad byte is not in the chunk's own size, but an enclosing FORM counts it.
  if (body.size() % 2) Put(out, 0, 1, true);
  return out;
}

// Wave64's GUIDs: the tag, then the riff GUID's tail or the one the others share.
Bytes W64Guid(const char* tag, bool riff) {
  Bytes out;
  Put(out, tag);
  const Bytes rest = riff ? Bytes{0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}
                          : Bytes{0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  Append(out, rest);
  return out;
}

}  // namespace

Bytes AiffFile(const Bytes& data, int bits, std::size_t frames, const char* compression) {
  Bytes comm;
  Put(comm, 2, 2, true);
  Put(comm, frames, 4, true);
  Put(comm, static_cast<std::uint64_t>(bits), 2, true);
  Append(comm, Extended(44100));
  Bytes form;
  Put(form, compression ? "AIFC" : "AIFF");
  if (compression) {
    Put(comm, compression);
    Put(comm, 0, 2, true);  // an empty name, padded
    Bytes version;
    Put(version, 0xA2805140, 4, true);
    Append(form, Chunk("FVER", version));
  }
  Append(form, Chunk("COMM", comm));
  // SSND opens with two 4-byte fields, offset and block size, both zero here, so the samples
  // follow at once.
  Bytes ssnd(8, 0);
  Append(ssnd, data);
  Append(form, Chunk("SSND", ssnd));
  return Chunk("FORM", form);
}

Bytes W64File(const Bytes& data, int bits, bool floats) {
  const int bytes = bits / 8;
  Bytes fmt = W64Guid("fmt ", false);
  // The 16-byte GUID and this 8-byte size make 24, and the fields below add 16.
  Put(fmt, 24 + 16, 8, false);
  Put(fmt, floats ? 3 : 1, 2, false);
  Put(fmt, 2, 2, false);
  Put(fmt, 44100, 4, false);
  Put(fmt, static_cast<std::uint64_t>(44100 * 2 * bytes), 4, false);
  Put(fmt, static_cast<std::uint64_t>(2 * bytes), 2, false);
  Put(fmt, static_cast<std::uint64_t>(bits), 2, false);
  Bytes body = W64Guid("wave", false);
  Append(body, fmt);
  Append(body, W64Guid("data", false));
  Put(body, 24 + data.size(), 8, false);
  Append(body, data);
  while (body.size() % 8) body.push_back(0);
  // Padding stays out of the data chunk's size but counts here. With 12 data bytes that chunk says
  // 36, the body grows from 92 to 96, and the riff size is 120, the whole file.
  Bytes out = W64Guid("riff", true);
  Put(out, 24 + body.size(), 8, false);
  Append(out, body);
  return out;
}

Bytes CafFile(const Bytes& data, int bits, bool littleEndian, bool floats) {
  Bytes out;
  Put(out, "caff");
  Put(out, 0x00010000, 4, true);
  Put(out, "desc");
  Put(out, 32, 8, true);
  // The double goes through its bit pattern so that Put can order its bytes.
  Put(out, std::bit_cast<std::uint64_t>(44100.0), 8, true);
  Put(out, "lpcm");
  // Bit 0 marks floats and bit 1 little-endian samples, so little-endian floats give 3. The header
  // fields stay big-endian either way.
  Put(out, (floats ? 1u : 0u) | (littleEndian ? 2u : 0u), 4, true);
  Put(out, static_cast<std::uint64_t>(2 * bits / 8), 4, true);
  Put(out, 1, 4, true);
  Put(out, 2, 4, true);
  Put(out, static_cast<std::uint64_t>(bits), 4, true);
  Put(out, "data");
  // The edit count belongs to the data chunk, hence the extra 4.
  Put(out, 4 + data.size(), 8, true);
  Put(out, 0, 4, true);  // edit count
  Append(out, data);
  return out;
}

}  // namespace velmaris::testing
