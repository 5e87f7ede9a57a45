#pragma once

// Tags as TagLib's property map names them (TITLE, ARTIST, DATE, ...): the names by which tags
// of different containers are matched.

#include <taglib/tpropertymap.h>

#include <string>
#include <vector>

#include "metadata/MetadataField.h"

namespace velmaris::forms {

// One field per key of `properties`, its values joined by "; ", the key its meaning; an item
// TagLib does not map (binary, say) is listed by its name alone.
void AddTagFields(const TagLib::PropertyMap& properties, const std::string& group,
                  std::vector<metadata::MetadataField>& fields);

std::string Utf8(const TagLib::String& text);

}  // namespace velmaris::forms
