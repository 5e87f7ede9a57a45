/*
 * Answers each lookup by scanning the constant tables in order and returning the first match, or
 * null, Unknown or an empty view where no row fits.
 */
#include "input/Forms.h"

#include <cstring>

namespace velmaris {

namespace {

bool Holds(const std::uint8_t* head, std::size_t size, const Mark& mark) {
  std::size_t offset = mark.offset;
  if (offset == kAtFirstOggPacket) {
    if (size < 27) return false;
    // Byte 26 counts the one-byte segment lengths behind the 27 fixed header bytes: with one
    // segment the packet starts at 28.
    offset = 27 + std::size_t{head[26]};
  }
  // The length test comes first, so a short head is a mismatch and never read past.
  return offset + mark.bytes.size() <= size &&
         std::memcmp(head + offset, mark.bytes.data(), mark.bytes.size()) == 0;
}

}  // namespace

const FormRow* FormOf(Container container) {
  for (const FormRow& form : kForms) {
    if (form.container == container) return &form;
  }
  return nullptr;
}

const FormRow* FormAt(const std::uint8_t* head, std::size_t size) {
  for (const FormRow& form : kForms) {
    bool all = true;
    // "FORM" alone fits two rows; the mark at byte 8 decides.
    for (const Mark& mark : form.magic) all = all && (mark.bytes.empty() || Holds(head, size, mark));
    if (all) return &form;
  }
  return nullptr;
}

Container RiffFormOf(const std::array<char, 4>& id) {
  for (const FormRow& form : kForms) {
    const Mark& first = form.magic[0];
    if (form.reader == FormReader::Riff && first.offset == 0 && first.bytes.size() == 4 &&
        std::memcmp(id.data(), first.bytes.data(), 4) == 0)
      return form.container;
  }
  return Container::Unknown;
}

std::string_view CodecJsonName(Codec codec) {
  for (const CodecRow& row : kCodecs) {
    if (row.codec == codec) return row.jsonName;
  }
  return {};
}

}  // namespace velmaris
