/*
 * Feeds small XML texts to XmlFields and checks the flat list of fields, or the fault, that comes
 * out. Read parses into a fresh FileMetadata, Named turns its fields into name=value lines that
 * compare and print as one list, and Nested builds the deep input. Some tests then compare two
 * results, directly or through CompareMetadata.
 */
#include "metadata/XmlFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/CompareMetadata.h"

namespace velmaris::metadata {
namespace {

FileMetadata Read(const std::string& xml) {
  FileMetadata out;
  XmlFields(group::kIxml, xml, out);
  return out;
}

std::vector<std::string> Named(const FileMetadata& m) {
  std::vector<std::string> lines;
  for (const MetadataField& f : m.fields) lines.push_back(f.name + "=" + f.value);
  return lines;
}

// The two TRACK siblings get an index, the lone TRACK_LIST gets none, and the empty NOTE still
// yields a field, with an empty value.
TEST(XmlFields, ElementsByPathRepeatsNumberedAttributesEach) {
  EXPECT_EQ(Named(Read("<BWFXML><TRACK_LIST><TRACK n='1'><NAME>L</NAME></TRACK><TRACK n='2'><NAME>R</NAME>"
                       "</TRACK></TRACK_LIST><NOTE/></BWFXML>")),
            (std::vector<std::string>{"BWFXML/TRACK_LIST/TRACK[1]@n=1", "BWFXML/TRACK_LIST/TRACK[1]/NAME=L",
                                      "BWFXML/TRACK_LIST/TRACK[2]@n=2", "BWFXML/TRACK_LIST/TRACK[2]/NAME=R",
                                      "BWFXML/NOTE="}));
}

TEST(XmlFields, WhitespaceAndTheOrderOfAttributesDoNotCount) {
  const FileMetadata a = Read("<A x='1' y='2'><B>text</B></A>");
  const FileMetadata b = Read("<?xml version='1.0'?>\n<A  y=\"2\"\n x=\"1\">\n  <B>\n    text\n  </B>\n</A>\n");
  EXPECT_EQ(a, b);
}

TEST(XmlFields, EntitiesAreLeftAsWritten) {
  // The declared entity stays unexpanded, while the predefined one for the ampersand is decoded.
  const FileMetadata m = Read("<!DOCTYPE A [<!ENTITY boom \"BOOM BOOM BOOM\">]><A>&boom;&amp;</A>");
  EXPECT_TRUE(m.faults.empty());
  EXPECT_EQ(Named(m), (std::vector<std::string>{"A=&boom;&"}));
}

TEST(XmlFields, MalformedXmlIsAListedFault) {
  const FileMetadata m = Read("<A><B>1</A>");
  EXPECT_TRUE(m.fields.empty());
  ASSERT_EQ(m.faults.size(), 1u);
  EXPECT_EQ(m.faults[0].name, "xml_malformed");
  EXPECT_EQ(m.faults[0].value.rfind("iXML at byte ", 0), 0u) << m.faults[0].value;
}

std::string Nested(std::size_t depth, const std::string& inner) {
  std::string xml;
  // An opening tag takes 3 bytes and a closing one 4, hence 7 a level.
  xml.reserve(depth * 7 + inner.size());
  for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
  xml += inner;
  for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// Names are cut at kXmlPathDepth levels, but the innermost text is kept, so x against y is one
// changed field.
TEST(XmlFields, AMillionLevelsDeepAreComparedWithoutACrash) {
  const FileMetadata a = Read(Nested(1000000, "x"));
  const FileMetadata b = Read(Nested(1000000, "y"));
  ASSERT_TRUE(a.faults.empty());
  ASSERT_EQ(a.fields.size(), 1u);
  EXPECT_EQ(a.fields[0].name.size(), kXmlPathDepth * 2 - 1);  // "a/a/.../a" to the depth of paths
  const MetadataComparison comparison = CompareMetadata(a, b);
  ASSERT_EQ(comparison.fields.size(), 1u);
  EXPECT_EQ(comparison.fields[0].state, FieldState::Changed);
  EXPECT_TRUE(CompareMetadata(a, Read(Nested(1000000, "x"))).Same());
}

TEST(XmlFields, TextOfControlsAndEscapesIsShownSafely) {
  const FileMetadata m = Read("<A>&#27;[31m&#x9B;</A>");
  ASSERT_EQ(m.fields.size(), 1u);
  // ESC becomes its visible symbol U+241B, and the C1 control U+009B becomes U+FFFD.
  EXPECT_EQ(m.fields[0].value, "\xE2\x90\x9B[31m\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velmaris::metadata
