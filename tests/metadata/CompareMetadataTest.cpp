/*
 * Checks how the metadata fields of a master and a copy are paired and what state each pair gets,
 * then how raw field bytes are turned into text. The comparison tests build FileMetadata by hand,
 * without reading a file, and flatten the result to one line per field so that order, state and
 * both sides are compared together. The text tests run the same bytes through the byte-wise and
 * the UTF-8 conversion.
 */
#include "metadata/CompareMetadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/FieldText.h"

namespace velmaris::metadata {
namespace {

// An empty meaning leaves group and name to pair the field; equal non-empty meanings pair fields
// whose groups and names differ.
MetadataField Field(std::string group, std::string name, std::string value, std::string meaning = "") {
  return MetadataField{std::move(group), std::move(name), std::move(value), std::move(meaning)};
}

// One line per compared field: state, the master's group/name=value, the copy's.
std::vector<std::string> Lines(const MetadataComparison& comparison) {
  std::vector<std::string> lines;
  for (const ComparedField& f : comparison.fields) {
    // A side without the field prints as a dash, so a lost field ends in one and an added field
    // starts with one.
    const auto side = [](const std::optional<MetadataField>& field) {
      return field ? field->group + "/" + field->name + "=" + field->value : std::string("-");
    };
    lines.push_back(std::string(FieldStateName(f.state)) + " " + side(f.master) + " " + side(f.copy));
  }
  return lines;
}

TEST(CompareMetadata, EachFieldKeptChangedLostOrAddedInTheMastersOrderThenTheCopys) {
  FileMetadata master{{Field("bext", "Description", "take 1"), Field("bext", "OriginatorReference", "ABC123"),
                       Field("cue", "cue 1 Position", "100")},
                      {}};
  FileMetadata copy{{Field("iXML", "BWFXML/PROJECT", "P"), Field("cue", "cue 1 Position", "200"),
                     Field("bext", "Description", "take 1")},
                    {}};
  // The copy holds its fields in another order. The first three lines still follow the master, and
  // only the copy's unpaired field comes after them.
  const MetadataComparison comparison = CompareMetadata(master, copy);
  EXPECT_EQ(Lines(comparison), (std::vector<std::string>{
                                   "kept bext/Description=take 1 bext/Description=take 1",
                                   "lost bext/OriginatorReference=ABC123 -",
                                   "changed cue/cue 1 Position=100 cue/cue 1 Position=200",
                                   "added - iXML/BWFXML/PROJECT=P",
                               }));
  EXPECT_EQ(comparison.Kept(), 1u);
  EXPECT_FALSE(comparison.Same());
}

TEST(CompareMetadata, TagsOfOneMeaningMatchAcrossContainers) {
  FileMetadata master{{Field("LIST INFO", "INAM", "Song", "TITLE"), Field("LIST INFO", "IART", "Band", "ARTIST")},
                      {}};
  FileMetadata copy{{Field("Vorbis", "ARTIST", "Band", "ARTIST"), Field("Vorbis", "TITLE", "Song 2", "TITLE")},
                    {}};
  // INAM pairs with TITLE and IART with ARTIST by meaning alone. The differing group and name do
  // not count as a change: only the title's value makes its line "changed".
  EXPECT_EQ(Lines(CompareMetadata(master, copy)), (std::vector<std::string>{
                                                      "changed LIST INFO/INAM=Song Vorbis/TITLE=Song 2",
                                                      "kept LIST INFO/IART=Band Vorbis/ARTIST=Band",
                                                  }));
}

TEST(CompareMetadata, AKeyThatRepeatsIsMatchedOccurrenceByOccurrence) {
  FileMetadata master{{Field("Vorbis", "ARTIST", "A", "ARTIST"), Field("Vorbis", "ARTIST", "B", "ARTIST")}, {}};
  FileMetadata copy{{Field("Vorbis", "ARTIST", "A", "ARTIST")}, {}};
  // The copy's one ARTIST is used up by the master's first, so the second has no partner and is
  // lost. Without the count of occurrences, B would be set against A again and show as changed.
  EXPECT_EQ(Lines(CompareMetadata(master, copy)), (std::vector<std::string>{
                                                      "kept Vorbis/ARTIST=A Vorbis/ARTIST=A",
                                                      "lost Vorbis/ARTIST=B -",
                                                  }));
}

// Both meanings are empty, and two empty meanings must not count as one shared meaning. Equal
// names and values do not pair the fields either, so one is lost and the other added.
TEST(CompareMetadata, ANameInAnotherGroupIsAnotherField) {
  FileMetadata master{{Field("iXML", "NOTE", "x")}, {}};
  FileMetadata copy{{Field("axml", "NOTE", "x")}, {}};
  EXPECT_EQ(Lines(CompareMetadata(master, copy)),
            (std::vector<std::string>{"lost iXML/NOTE=x -", "added - axml/NOTE=x"}));
}

TEST(CompareMetadata, NoFieldsOnEitherSideIsTheSame) {
  const MetadataComparison comparison = CompareMetadata({}, {});
  EXPECT_TRUE(comparison.fields.empty());
  EXPECT_TRUE(comparison.Same());
}

TEST(CompareMetadata, FaultsOfEachFileAreCarried) {
  FileMetadata copy{{}, {MetadataFault{"xml_malformed", "malformed XML", "iXML"}}};
  // The fault belongs to the copy only and must not turn up on the master's side.
  const MetadataComparison comparison = CompareMetadata({}, copy);
  EXPECT_TRUE(comparison.masterFaults.empty());
  ASSERT_EQ(comparison.copyFaults.size(), 1u);
  EXPECT_EQ(comparison.copyFaults[0].name, "xml_malformed");
}

// ByteFieldText takes one character per byte, with 0x80 to 0x9F read as in Windows-1252, so 0x9B
// becomes a closing angle quote. Utf8FieldText decodes first: the pair C2 9B is the control U+009B
// and gives U+FFFD, as does the direction override U+202E. A byte that is not valid UTF-8 falls
// back to its single-byte character, and ASCII controls become their pictures in both.
TEST(FieldText, NothingFromAFileReachesTheTerminalRaw) {
  struct Case {
    std::string bytes;
    std::string byteText;
    std::string utf8Text;
  };
  // Some literals are split because a hex escape runs on over any hex digits that follow, such as
  // the 2 of "2J".
  const std::vector<Case> cases = {
      {"plain", "plain", "plain"},
      {"a\x1b[31mb", "a\xE2\x90\x9B[31mb", "a\xE2\x90\x9B[31mb"},  // ESC as its picture
      {"\n\r\t", "\xE2\x90\x8A\xE2\x90\x8D\xE2\x90\x89", "\xE2\x90\x8A\xE2\x90\x8D\xE2\x90\x89"},
      {"\xC3\xA9", "\xC3\x83\xC2\xA9", "\xC3\xA9"},  // é: two bytes of Latin-1, one UTF-8 character
      {"\xC2\x9B"
       "2J",
       "\xC3\x82\xE2\x80\xBA"
       "2J",
       "\xEF\xBF\xBD"
       "2J"},                                                            // C1 CSI
      {"\xE2\x80\xAE", "\xC3\xA2\xE2\x82\xAC\xC2\xAE", "\xEF\xBF\xBD"},  // right-to-left override
      {"\xFF", "\xC3\xBF", "\xC3\xBF"},                                  // a stray byte as Latin-1
      {std::string("a\0b", 3),
       "a\xE2\x90\x80"
       "b",
       "a\xE2\x90\x80"
       "b"},
  };
  for (const Case& c : cases) {
    // Hex in the failure message keeps the control bytes of a case out of the test's own output.
    EXPECT_EQ(ByteFieldText(c.bytes), c.byteText) << HexText(c.bytes);
    EXPECT_EQ(Utf8FieldText(c.bytes), c.utf8Text) << HexText(c.bytes);
  }
}

// The length is needed because the text starts with a NUL, which would otherwise end it at once.
TEST(FieldText, HexIsLowercaseTwoDigitsEach) { EXPECT_EQ(HexText(std::string("\x00\xab\x10", 3)), "00ab10"); }

}  // namespace
}  // namespace velmaris::metadata
