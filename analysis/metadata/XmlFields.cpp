/*
 * Parses the text into a tree and walks it with its own stack of pending elements, adding fields
 * under paths such as a/b[2]@id. XmlFields pops an element, Walk::Element adds its fields, and
 * Children pushes its child elements, so that fields come out in document order. At kXmlPathDepth
 * a digest from SubtreeDigest replaces the descent. The walk also ends once Add has refused a
 * field, which sets capped.
 */
#include "metadata/XmlFields.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <xxhash.h>
#include <pugixml.hpp>

#include "metadata/FieldText.h"

namespace velmaris::metadata {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The element's own text: its text children joined, whitespace around each left out.
std::string OwnText(const pugi::xml_node& element) {
  std::string text;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (!IsText(child)) continue;
    const std::string_view part = Trimmed(child.value());
    if (part.empty()) continue;
    // Text split by a child element is joined by one space: "one", an element and " two" give "one
    // two".
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

bool HasElements(const pugi::xml_node& element) {
  return element.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
}

// A digest of everything inside `top`, walked in document order by sibling and parent links.
std::string SubtreeDigest(const pugi::xml_node& top) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  // The zero byte after each piece keeps "ab", "c" apart from "a", "bc".
  const auto feed = [&](std::string_view bytes) {
    XXH3_128bits_update(state, bytes.data(), bytes.size());
    XXH3_128bits_update(state, "\0", 1);
  };
  pugi::xml_node node = top.first_child();
  while (node && node != top) {
    if (node.type() == pugi::node_element) feed(node.name());
    if (IsText(node)) feed(Trimmed(node.value()));
    std::map<std::string_view, std::string_view> attributes;  // in name order
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
      attributes[a.name()] = a.value();
    for (const auto& [name, value] : attributes) {
      feed(name);
      feed(value);
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // A slash marks each node left, so that nesting counts: b holding c, then d, feeds b c / / d /
    // /, while b, c and d side by side feed b / c / d / /.
    feed("/");
    while (node != top && !node.next_sibling()) {
      node = node.parent();
      feed("/");
    }
    if (node != top) node = node.next_sibling();
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, hash);
  return "digest " + HexText(std::string_view(reinterpret_cast<const char*>(canonical.digest), 16));
}

struct Pending {
  pugi::xml_node element;
  std::string path;
  std::size_t depth;
};

class Walk {
 public:
  Walk(const char* group, FileMetadata& out) : group_(group), out_(out) {}

  void Element(const Pending& at) {
    std::map<std::string, std::string> attributes;  // in name order: their order does not count
    for (pugi::xml_attribute a = at.element.first_attribute(); a; a = a.next_attribute()) {
      attributes[Utf8FieldText(a.name())] = Utf8FieldText(a.value());
    }
    for (auto& [name, value] : attributes) Add(at.path + "@" + name, std::move(value));
    // The element's own attributes are already listed above, and the digest covers only what is
    // inside it. An element this deep without child elements is listed as usual.
    if (at.depth >= kXmlPathDepth && HasElements(at.element)) {
      Add(at.path, SubtreeDigest(at.element));
      return;
    }
    const std::string text = OwnText(at.element);
    // An element that holds only other elements gives no field for itself; an empty one gives an
    // empty value, so that its loss shows.
    if (!text.empty() || !HasElements(at.element)) Add(at.path, Utf8FieldText(text));
    Children(at);
  }

  std::vector<Pending> pending;
  bool capped = false;

 private:
  void Add(std::string name, std::string value) {
    if (out_.fields.size() - first_ >= kXmlFields) {
      capped = true;
      return;
    }
    out_.fields.push_back(MetadataField{group_, std::move(name), std::move(value), ""});
  }

  // Children are numbered where their name repeats among their siblings; pushed last first so
  // that they come off in document order.
  void Children(const Pending& at) {
    // Counted ahead, so that the first of several children with one name gets its number too: T,
    // T, S become T[1], T[2], S.
    std::map<std::string_view, std::size_t> counts;
    for (pugi::xml_node c = at.element.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) ++counts[c.name()];
    }
    std::map<std::string_view, std::size_t> numbers;
    const std::size_t start = pending.size();
    for (pugi::xml_node c = at.element.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      std::string path = at.path;
      path += '/';
      path += Utf8FieldText(c.name());
      const std::size_t number = ++numbers[c.name()];
      if (counts[c.name()] > 1) {
        path += '[';
        path += std::to_string(number);
        path += ']';
      }
      pending.push_back(Pending{c, std::move(path), at.depth + 1});
    }
    // Only the children just pushed are turned round; elements waiting from higher levels lie
    // below them and keep their order.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(start), pending.end());
  }

  const char* group_;
  FileMetadata& out_;
  // Must stay declared after out_, which it reads when initialised. Fields already there from
  // other chunks do not count towards kXmlFields.
  std::size_t first_ = out_.fields.size();
};

}  // namespace

void XmlFields(const char* group, std::string_view text, FileMetadata& out) {
  // The pending nodes and the string views used as map keys point into this document, so it must
  // outlive the walk.
  pugi::xml_document document;
  // No DOCTYPE is read for entities: an entity reference stays as written.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    out.faults.push_back(MetadataFault{
        "xml_malformed", "malformed XML",
        std::string(group) + " at byte " + std::to_string(parsed.offset) + ": " + parsed.description()});
    return;
  }
  Walk walk(group, out);
  const pugi::xml_node root = document.document_element();
  if (root) walk.pending.push_back(Pending{root, Utf8FieldText(root.name()), 1});
  while (!walk.pending.empty() && !walk.capped) {
    // Moved out of the stack first: Children pushes to pending while it still reads at, and a
    // reference into the vector would dangle once it grows.
    const Pending at = std::move(walk.pending.back());
    walk.pending.pop_back();
    walk.Element(at);
  }
  if (walk.capped) {
    out.faults.push_back(MetadataFault{"xml_fields_capped", "XML fields not listed",
                                       std::string(group) + ": more than " + std::to_string(kXmlFields)});
  }
}

}  // namespace velmaris::metadata
