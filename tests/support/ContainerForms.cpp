/*
 * Builds whole AIFF, AIFF-C, W64 and CAF files in memory by appending tags, integers and sample
 * bytes to growing vectors. AIFF chunks are made as separate bodies and wrapped from the inside
 * out, so that each size is known when it is written; CAF is written straight through. The forms
 * differ in byte order and in what a size counts, which is why each has its own arithmetic.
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
  const std::size_t at = out.size();
  out.resize(at + count);
  // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
  if (count > 0) std::memcpy(out.data() + at, bytes, count);
}
void Append(Bytes& out, const Bytes& more) { Append(out, more.data(), more.size()); }
// Appends the low `bytes` bytes of `value`, at most the 8 that `field` holds. 0x0102 in 2 bytes
// becomes 01 02 big-endian and 02 01 little-endian.
void AppendInteger(Bytes& out, std::uint64_t value, int bytes, bool bigEndian) {
  std::array<std::uint8_t, 8> field{};
  for (int i = 0; i < bytes; ++i)
    field[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - i : i)));
  Append(out, field.data(), static_cast<std::size_t>(bytes));
}
void AppendTag(Bytes& out, const char* tag) { Append(out, reinterpret_cast<const std::uint8_t*>(tag), 4); }

// An 80-bit extended float of a whole rate, as AIFF's COMM holds it.
Bytes Extended(std::uint32_t rate) {
  // The position of the highest set bit, so `rate` must not be 0. For 44100 it is 15: the biased
  // exponent is 16398, and the shift by 48 brings the leading one, which this format stores, to
  // bit 63.
  const auto exponent = static_cast<int>(std::bit_width(rate)) - 1;
  Bytes out;
  AppendInteger(out, static_cast<std::uint64_t>(16383 + exponent), 2, true);
  AppendInteger(out, std::uint64_t{rate} << (63 - exponent), 8, true);
  return out;
}

// The size leaves out the pad byte: a 3-byte body is written with size 3 and takes 12 bytes in
// all.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out;
  AppendTag(out, id);
  AppendInteger(out, body.size(), 4, true);
  Append(out, body);
  if (body.size() % 2) AppendInteger(out, 0, 1, true);
  return out;
}

// Wave64's GUIDs: the tag, then the riff GUID's tail or the one the others share.
Bytes W64Guid(const char* tag, bool riff) {
  Bytes out;
  AppendTag(out, tag);
  const Bytes rest = riff ? Bytes{0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}
                          : Bytes{0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  Append(out, rest);
  return out;
}

}  // namespace

Bytes AiffFile(const Bytes& data, int bits, std::size_t frames, const char* compression) {
  Bytes comm;
  AppendInteger(comm, 2, 2, true);
  AppendInteger(comm, frames, 4, true);
  AppendInteger(comm, static_cast<std::uint64_t>(bits), 2, true);
  Append(comm, Extended(44100));
  Bytes form;
  AppendTag(form, compression ? "AIFC" : "AIFF");
  if (compression) {
    AppendTag(comm, compression);
    AppendInteger(comm, 0, 2, true);  // an empty name, padded
    Bytes version;
    AppendInteger(version, 0xA2805140, 4, true);
    Append(form, Chunk("FVER", version));
  }
  Append(form, Chunk("COMM", comm));
  // SSND opens with its offset and block size, both zero here, so the samples follow at once.
  Bytes ssnd(8, 0);
  Append(ssnd, data);
  Append(form, Chunk("SSND", ssnd));
  return Chunk("FORM", form);
}

Bytes W64File(const Bytes& data, int bits, bool floats) {
  const int bytes = bits / 8;
  Bytes fmt = W64Guid("fmt ", false);
  // A W64 size counts the chunk's own 24 bytes of GUID and size field as well.
  AppendInteger(fmt, 24 + 16, 8, false);
  AppendInteger(fmt, floats ? 3 : 1, 2, false);
  AppendInteger(fmt, 2, 2, false);
  AppendInteger(fmt, 44100, 4, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(44100 * 2 * bytes), 4, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(2 * bytes), 2, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(bits), 2, false);
  Bytes body = W64Guid("wave", false);
  Append(body, fmt);
  Append(body, W64Guid("data", false));
  // Excludes the padding added below. With 4 data bytes this size is 28, and the body grows from
  // 84 to 88 bytes.
  AppendInteger(body, 24 + data.size(), 8, false);
  Append(body, data);
  while (body.size() % 8) body.push_back(0);
  Bytes out = W64Guid("riff", true);
  // Counts the padding and the outer header too: 112 for that body, the length of the whole file.
  AppendInteger(out, 24 + body.size(), 8, false);
  Append(out, body);
  return out;
}

Bytes CafFile(const Bytes& data, int bits, bool littleEndian, bool floats) {
  Bytes out;
  AppendTag(out, "caff");
  AppendInteger(out, 0x00010000, 4, true);
  AppendTag(out, "desc");
  AppendInteger(out, 32, 8, true);
  // CAF stores the rate as a 64-bit float, so its bit pattern goes out as a big-endian integer.
  AppendInteger(out, std::bit_cast<std::uint64_t>(44100.0), 8, true);
  AppendTag(out, "lpcm");
  // Bit 0 marks floats and bit 1 little-endian samples; the header's own numbers stay big-endian
  // either way.
  AppendInteger(out, (floats ? 1u : 0u) | (littleEndian ? 2u : 0u), 4, true);
  AppendInteger(out, static_cast<std::uint64_t>(2 * bits / 8), 4, true);
  AppendInteger(out, 1, 4, true);
  AppendInteger(out, 2, 4, true);
  AppendInteger(out, static_cast<std::uint64_t>(bits), 4, true);
  AppendTag(out, "data");
  // The 4 bytes of the edit count belong to the data chunk's size.
  AppendInteger(out, 4 + data.size(), 8, true);
  AppendInteger(out, 0, 4, true);  // edit count
  Append(out, data);
  return out;
}

}  // namespace velmaris::testing
