/*
 * Flattens a TagLib property map into metadata fields appended to the caller's list, with the
 * texts converted to UTF-8 on the way.
 */
#include "input/tags/TagFields.h"

#include <taglib/tpropertymap.h>

#include "metadata/FieldText.h"

namespace velmaris::forms {

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }

void AddTagFields(const TagLib::PropertyMap& properties, const std::string& group,
                  std::vector<metadata::MetadataField>& fields) {
  for (const auto& [key, values] : properties) {
    std::string joined;
    // The separator depends on the text so far, so empty leading values leave none: "", "A", "B"
    // gives "A; B".
    for (const TagLib::String& value : values) joined += (joined.empty() ? "" : "; ") + Utf8(value);
    fields.push_back({group, metadata::Utf8FieldText(Utf8(key)), metadata::Utf8FieldText(joined), Utf8(key)});
  }
  for (const TagLib::String& name : properties.unsupportedData())
    fields.push_back({group, metadata::Utf8FieldText(Utf8(name)), "(not text)", ""});
}

}  // namespace velmaris::forms
