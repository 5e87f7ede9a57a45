// Every list of forms outside the code (the help, the completion, the manual, the JSON schema)
// against the table of forms: a form added to the table and missing from one of them, or a
// name one of them still lists after it left the table, fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "input/Forms.h"

namespace velmaris::testing {
namespace {

using Names = std::vector<std::string>;

std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Names TableExtensions() { return Names(std::begin(kFormExtensions), std::end(kFormExtensions)); }

// The text between the first `before` and the `after` behind it; empty where either is missing.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find(after, start + before.size());
  if (end == std::string::npos) return {};
  return text.substr(start + before.size(), end - start - before.size());
}

// Each word of lower-case letters and digits in `text` that stands between `before` and `after`,
// in order. (No std::regex: GCC 12 warns inside it in the sanitizer build.)
Names Words(const std::string& text, const std::string& before = "", const std::string& after = "") {
  Names words;
  for (std::size_t at = 0; (at = text.find(before, at)) != std::string::npos;) {
    const std::size_t start = at + before.size();
    std::size_t end = start;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= '0' && text[end] <= '9')))
      ++end;
    if (end > start && text.compare(end, after.size(), after) == 0)
      words.push_back(text.substr(start, end - start));
    at = std::max(end, at + 1);
  }
  return words;
}

TEST(FormLists, HelpNamesEveryExtensionOfTheTableInItsOrder) {
  const CliRun help = RunCli({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  const std::string choices = Between(help.out, "copy of this extension (", ")");
  EXPECT_EQ(Words(choices), TableExtensions()) << choices;
  const std::string footer = Between(help.out, "a name ending in ", " in any");
  EXPECT_EQ(Words(footer, "."), TableExtensions()) << footer;
}

TEST(FormLists, CompletionOffersEveryExtensionOfTheTableForCopyExt) {
  const std::string words = Between(FileText(VELMARIS_COMPLETION), "--copy-ext)", "return 0");
  EXPECT_EQ(Words(Between(words, "-W \"", "\"")), TableExtensions()) << words;
}

TEST(FormLists, ManualNamesEveryExtensionOfTheTableInBothLists) {
  const std::string manual = FileText(VELMARIS_MANUAL);
  const std::string option = Between(manual, "--copy-ext EXT", "see FOLDERS");
  EXPECT_EQ(Words(option, "**", "**"), TableExtensions()) << option;
  const std::string folders = Between(manual, "whose name ends in", "letter case");
  EXPECT_EQ(Words(folders, "``.", "``"), TableExtensions()) << folders;
}

// Every "container" and "codec" property of the schema that lists its values.
void CollectEnums(const nlohmann::json& node, std::vector<nlohmann::json>& containers,
                  std::vector<nlohmann::json>& codecs) {
  if (node.is_array()) {
    for (const nlohmann::json& item : node) CollectEnums(item, containers, codecs);
    return;
  }
  if (!node.is_object()) return;
  for (const auto& [key, value] : node.items()) {
    if (value.is_object() && value.contains("enum")) {
      if (key == "container") containers.push_back(value.at("enum"));
      if (key == "codec") codecs.push_back(value.at("enum"));
    }
    CollectEnums(value, containers, codecs);
  }
}

TEST(FormLists, SchemaEnumeratesTheTablesJsonNamesAndNull) {
  const nlohmann::json schema = nlohmann::json::parse(FileText(VELMARIS_JSON_SCHEMA));
  std::vector<nlohmann::json> containers;
  std::vector<nlohmann::json> codecs;
  CollectEnums(schema, containers, codecs);
  nlohmann::json containerNames = nlohmann::json::array();
  for (const FormRow& form : kForms) containerNames.push_back(std::string(form.jsonName));
  containerNames.push_back(nullptr);
  nlohmann::json codecNames = nlohmann::json::array();
  for (const CodecRow& codec : kCodecs) codecNames.push_back(std::string(codec.jsonName));
  codecNames.push_back(nullptr);
  EXPECT_GE(containers.size(), 1u);
  EXPECT_EQ(containers.size(), codecs.size());
  for (const nlohmann::json& listed : containers) EXPECT_EQ(listed, containerNames);
  for (const nlohmann::json& listed : codecs) EXPECT_EQ(listed, codecNames);
}

// A parser keeps one of two properties of one name and drops the other unseen: a list of forms
// written twice in one object can go stale in the copy no reader looks at.
TEST(FormLists, SchemaNamesEachPropertyOfAnObjectOnce) {
  std::vector<std::set<std::string>> open;
  Names twice;
  const nlohmann::json::parser_callback_t note = [&](int, nlohmann::json::parse_event_t event,
                                                     nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::object_start) open.emplace_back();
    if (event == nlohmann::json::parse_event_t::object_end) open.pop_back();
    if (event == nlohmann::json::parse_event_t::key && !open.back().insert(parsed.get<std::string>()).second)
      twice.push_back(parsed.get<std::string>());
    return true;
  };
  EXPECT_FALSE(nlohmann::json::parse(FileText(VELMARIS_JSON_SCHEMA), note).is_discarded());
  EXPECT_EQ(twice, Names{});
}

}  // namespace
}  // namespace velmaris::testing
