#pragma once

// The fields of an XML chunk (iXML, axml): one per element that holds text or no element, one
// per attribute, named by the element's path. Whitespace around text and the order of
// attributes do not count; no entity is expanded; the walk keeps no stack of its own calls, so
// that a deep document cannot exhaust it. Malformed XML is a fault of the file.

#include <string_view>

#include "metadata/MetadataField.h"

namespace velmaris::metadata {

// Paths stop at this depth: an element there stands for everything inside it, as a digest.
inline constexpr std::size_t kXmlPathDepth = 64;
// Fields of one document beyond this are left out, and the fault says so.
inline constexpr std::size_t kXmlFields = 100000;

void XmlFields(const char* group, std::string_view text, FileMetadata& out);

}  // namespace velmaris::metadata
