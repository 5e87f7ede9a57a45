/*
 * Turns one metadata comparison into text lines or into a JSON object. Both forms walk the
 * compared fields first and then the faults of the master and of the copy, numbered File 1 and
 * File 2. The text leaves out kept fields and gives their count at the end, while the JSON lists
 * them with their state. Neither changes the comparison or keeps anything between calls.
 */
#include "MetadataText.h"

#include <optional>

namespace velmaris::cli {

namespace {

using Json = nlohmann::ordered_json;
using metadata::ComparedField;
using metadata::FieldState;
using metadata::MetadataFault;
using metadata::MetadataField;

std::string Label(const MetadataField& field) { return field.group + " " + field.name; }

// The master's name; a field matched by meaning under another name names the copy's too.
std::string LabelOf(const ComparedField& f) {
  // A compared field must have at least one side: without a master the copy is dereferenced
  // unchecked.
  if (!f.master) return Label(*f.copy);
  if (!f.copy || Label(*f.copy) == Label(*f.master)) return Label(*f.master);
  return Label(*f.master) + " / " + Label(*f.copy);
}

std::string Value(const std::optional<MetadataField>& field, const char* missing) {
  return field ? "'" + field->value + "'" : missing;
}

void FaultLines(int n, const std::vector<MetadataFault>& faults, std::vector<std::string>& lines) {
  for (const MetadataFault& fault : faults) {
    lines.push_back("Metadata fault in File " + std::to_string(n) + " (" + fault.text + "): " + fault.value);
  }
}

Json SideJson(const std::optional<MetadataField>& field) {
  if (!field) return nullptr;
  return Json{{"group", field->group}, {"name", field->name}, {"value", field->value}};
}

void FaultsJson(int n, const std::vector<MetadataFault>& faults, Json& out) {
  for (const MetadataFault& fault : faults) {
    // With four pairs in the braces the JSON library builds one object and appends it, so `out`
    // has to be an array, as MetadataJson makes it.
    out.push_back({{"file", n}, {"name", fault.name}, {"text", fault.text}, {"value", fault.value}});
  }
}

}  // namespace

std::vector<std::string> MetadataLines(const metadata::MetadataComparison& comparison) {
  std::vector<std::string> lines{"Metadata:"};
  for (const ComparedField& f : comparison.fields) {
    if (f.state == FieldState::Kept) continue;
    lines.push_back(LabelOf(f) + ": " + Value(f.master, "(added)") + " / " + Value(f.copy, "(lost)"));
  }
  FaultLines(1, comparison.masterFaults, lines);
  FaultLines(2, comparison.copyFaults, lines);
  // The fields and faults found so far are already in the lines; only the count is replaced, as it
  // would mean nothing without a comparison.
  if (!comparison.compared) {
    lines.emplace_back("metadata not compared");
    return lines;
  }
  const std::size_t kept = comparison.Kept();
  // Only 1 takes the singular: "0 fields kept", "1 field kept", "2 fields kept".
  lines.push_back(std::to_string(kept) + (kept == 1 ? " field kept" : " fields kept"));
  return lines;
}

Json MetadataJson(const metadata::MetadataComparison& comparison) {
  Json json;
  // Null keeps "not compared" apart from false, which says that a difference was found.
  json["same"] = comparison.compared ? Json(comparison.Same()) : Json(nullptr);
  json["kept"] = comparison.compared ? Json(comparison.Kept()) : Json(nullptr);
  // Made an array at once, so a comparison without fields gives [] and not null.
  Json fields = Json::array();
  for (const ComparedField& f : comparison.fields) {
    // The meaning comes from the master where it has the field and from the copy for an added one,
    // the same preference as in LabelOf.
    const MetadataField& named = f.master ? *f.master : *f.copy;
    fields.push_back({{"state", metadata::FieldStateName(f.state)},
                      {"meaning", named.meaning.empty() ? Json(nullptr) : Json(named.meaning)},
                      {"master", SideJson(f.master)},
                      {"copy", SideJson(f.copy)}});
  }
  json["fields"] = fields;
  Json faults = Json::array();
  FaultsJson(1, comparison.masterFaults, faults);
  FaultsJson(2, comparison.copyFaults, faults);
  json["faults"] = faults;
  return json;
}

}  // namespace velmaris::cli
