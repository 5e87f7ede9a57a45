/*
 * Gives each field of either file a key, indexes the copy's keys, then looks up the master's
 * fields one by one, so the result starts in the master's order. Copy fields that no lookup
 * reached are appended afterwards as added. Both passes depend on KeysOf numbering the two files
 * in the same way.
 */
#include "metadata/CompareMetadata.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace velmaris::metadata {

namespace {

// A field's key, and which occurrence of that key it is in its file.
using Key = std::pair<std::string, std::size_t>;

std::string KeyText(const MetadataField& field) {
  // The leading byte 1 keeps a meaning such as TITLE from equalling a group and name key; the zero
  // byte below keeps group "a" with name "bc" apart from "ab" with "c".
  if (!field.meaning.empty()) return std::string(1, '\1') + field.meaning;
  return field.group + '\0' + field.name;
}

std::vector<Key> KeysOf(const std::vector<MetadataField>& fields) {
  std::map<std::string, std::size_t> seen;
  std::vector<Key> keys;
  keys.reserve(fields.size());
  for (const MetadataField& field : fields) {
    std::string text = KeyText(field);
    // Counts start at 0, so with TITLE twice in the master and once in the copy, (TITLE, 0) finds
    // its partner and (TITLE, 1) is lost.
    const std::size_t occurrence = seen[text]++;
    keys.emplace_back(std::move(text), occurrence);
  }
  return keys;
}

}  // namespace

const char* FieldStateName(FieldState state) {
  switch (state) {
    case FieldState::Kept: return "kept";
    case FieldState::Changed: return "changed";
    case FieldState::Lost: return "lost";
    case FieldState::Added: return "added";
  }
  return "kept";
}

std::size_t MetadataComparison::Kept() const {
  return static_cast<std::size_t>(std::count_if(
      fields.begin(), fields.end(), [](const ComparedField& f) { return f.state == FieldState::Kept; }));
}

MetadataComparison CompareMetadata(const FileMetadata& master, const FileMetadata& copy) {
  MetadataComparison result;
  result.masterFaults = master.faults;
  result.copyFaults = copy.faults;
  const std::vector<Key> copyKeys = KeysOf(copy.fields);
  std::map<Key, std::size_t> copyIndex;
  for (std::size_t i = 0; i < copyKeys.size(); ++i) copyIndex.emplace(copyKeys[i], i);
  std::vector<bool> matched(copy.fields.size(), false);
  const std::vector<Key> masterKeys = KeysOf(master.fields);
  for (std::size_t i = 0; i < master.fields.size(); ++i) {
    ComparedField compared;
    compared.master = master.fields[i];
    const auto found = copyIndex.find(masterKeys[i]);
    if (found == copyIndex.end()) {
      compared.state = FieldState::Lost;
    } else {
      matched[found->second] = true;
      compared.copy = copy.fields[found->second];
      // Only the value decides: fields matched by meaning may differ in group and name and still
      // be kept.
      compared.state = compared.copy->value == compared.master->value ? FieldState::Kept : FieldState::Changed;
    }
    result.fields.push_back(std::move(compared));
  }
  for (std::size_t i = 0; i < copy.fields.size(); ++i) {
    if (matched[i]) continue;
    ComparedField compared;
    compared.state = FieldState::Added;
    compared.copy = copy.fields[i];
    result.fields.push_back(std::move(compared));
  }
  return result;
}

}  // namespace velmaris::metadata
