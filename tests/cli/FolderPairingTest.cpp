// The pair list: walked trees paired by relative path, and manifests.

#include <gtest/gtest.h>

#include <fstream>

#include "FolderPairing.h"
#include "support/WavWriter.h"

namespace velmaris::cli {
namespace {

using velmaris::testing::TempDir;
using namespace std::string_literals;

// Feeds made-up walks to PairWalks and written manifests to ReadManifest, then compares the
// resulting PairList as text. Files turns names into walk results with sizes 100, 200 and so on,
// and Shown turns the entries back into one line each, so that a table row can state a whole list.
// EntryProblems is checked on the same lists for the lines a user reads. The manifest tests write
// real files into a temporary folder, because the reader takes a path.
std::vector<WalkedFile> Files(const std::vector<std::string>& names) {
  std::vector<WalkedFile> files;
  std::uint64_t size = 100;
  for (const auto& name : names) {
    // "name|reason" marks a file the walk could not use.
    const auto bar = name.find('|');
    // Without a bar, substr takes the whole name and the reason stays empty. The identity repeats
    // the size, so it is unique within one list, while the first files of two lists both get {1,
    // 100}.
    files.push_back(
        {name.substr(0, bar), bar == std::string::npos ? "" : name.substr(bar + 1), {1, size}, size, {}});
    // An unusable file has a size as well, so a zero byte count in a pair list comes from the
    // pairing and not from the input.
    size += 100;
  }
  return files;
}

// With no default case, a compiler can warn when a new Partner value has no text here.
const char* PartnerText(Partner partner) {
  switch (partner) {
    case Partner::Found: return "pair";
    case Partner::NoCopy: return "no copy";
    case Partner::NoMaster: return "no master";
    case Partner::Ambiguous: return "ambiguous";
    case Partner::SeveralCopies: return "several copies";
  }
  return "?";
}

// One entry as "master > copy: partner", with " !" where the pair is not compared.
std::vector<std::string> Shown(const PairList& list) {
  std::vector<std::string> shown;
  for (const FolderEntry& e : list.entries) {
    // Names appear raw, not escaped, so a tab in a name stays a tab. An entry without a master
    // begins with " > ".
    shown.push_back(e.master + " > " + e.copy + ": " + PartnerText(e.partner) + (e.Comparable() ? "" : " !"));
  }
  return shown;
}

TEST(FolderPairing, PairsByPathBelowEachRoot) {
  // The rows fix the order of preference: the exact name, then the same extension in another
  // letter case, then another extension with the rest of the name exact. Names sort by bytes,
  // capitals first, and an entry without a master sorts by its copy's name. Unclear matches are
  // listed differently: with two case twins each copy also gets its own "no master" entry, while
  // two copies under other extensions appear only through their master's entry.
  const struct {
    const char* what;
    std::vector<std::string> masters;
    std::vector<std::string> copies;
    std::vector<std::string> entries;  // in name order
  } cases[] = {
      {"relative paths",
       {"sub/a.wav", "a.wav", "sub/deep/b.wav", "x/y/z.wav"},
       {"a.wav", "sub/a.wav", "deep/b.wav", "x/y/z.wav"},
       {"a.wav > a.wav: pair", " > deep/b.wav: no master !", "sub/a.wav > sub/a.wav: pair",
        "sub/deep/b.wav > : no copy !", "x/y/z.wav > x/y/z.wav: pair"}},
      {"missing on either side",
       {"only-master.wav", "both.wav"},
       {"both.wav", "only-copy.wav"},
       {"both.wav > both.wav: pair", " > only-copy.wav: no master !", "only-master.wav > : no copy !"}},
      {"letter case over the whole path",
       {"Disc 1/Take.WAV", "disc 2/take.wav"},
       {"disc 1/take.wav", "DISC 2/TAKE.WAV"},
       {"Disc 1/Take.WAV > disc 1/take.wav: pair", "disc 2/take.wav > DISC 2/TAKE.WAV: pair"}},
      {"the exact name before a case twin",
       {"x.WAV"},
       {"X.wav", "x.WAV"},
       {" > X.wav: no master !", "x.WAV > x.WAV: pair"}},
      {"two copies match in another case",
       {"T.wav"},
       {"t.wav", "T.WAV"},
       {" > T.WAV: no master !", "T.wav > : ambiguous !", " > t.wav: no master !"}},
      {"two masters claim one copy",
       {"x.wav", "X.WAV"},
       {"x.Wav"},
       {"X.WAV > : ambiguous !", " > x.Wav: no master !", "x.wav > : ambiguous !"}},
      {"letters outside ASCII are not folded",
       {"\xC3\x89t\xC3\xA9.wav"},
       {"\xC3\xA9t\xC3\xA9.wav"},
       {"\xC3\x89t\xC3\xA9.wav > : no copy !", " > \xC3\xA9t\xC3\xA9.wav: no master !"}},
      {"a file the walk could not use keeps its partner",
       {"loop.wav|symbolic link that loops, not followed", "gone.wav|vanished during the walk"},
       {"loop.wav", "gone.wav"},
       {"gone.wav > gone.wav: pair !", "loop.wav > loop.wav: pair !"}},
      {"a copy under another extension",
       {"a.wav", "sub/b.WAV", "c.aiff"},
       {"a.flac", "sub/b.wv", "c.FLAC"},
       {"a.wav > a.flac: pair", "c.aiff > c.FLAC: pair", "sub/b.WAV > sub/b.wv: pair"}},
      {"the same extension first",
       {"take.wav"},
       {"take.flac", "take.wav"},
       {" > take.flac: no master !", "take.wav > take.wav: pair"}},
      {"the same extension in another letter case before other extensions",
       {"take.wav"},
       {"take.flac", "take.WAV"},
       {" > take.flac: no master !", "take.wav > take.WAV: pair"}},
      {"two copies under other extensions",
       {"take.wav", "other.wav"},
       {"take.flac", "take.wv", "other.wav"},
       {"other.wav > other.wav: pair", "take.wav > : several copies !"}},
      {"two masters of one name under different extensions",
       {"x.wav", "x.aiff"},
       {"x.flac"},
       {"x.aiff > : no copy !", " > x.flac: no master !", "x.wav > : no copy !"}},
      {"another extension and another letter case are not both taken",
       {"Take.wav"},
       {"take.flac"},
       {"Take.wav > : no copy !", " > take.flac: no master !"}},
      {"both trees empty", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The roots are only labels here; the test creates no folder of either name.
    const PairList list = PairWalks("M", "C", Files(c.masters), Files(c.copies));
    // Comparing whole vectors also checks the order and the number of entries, so an extra entry
    // fails the row.
    EXPECT_EQ(Shown(list), c.entries);
    EXPECT_EQ(list.masterRoot, "M");
    EXPECT_EQ(list.copyRoot, "C");
  }
}

TEST(FolderPairing, SeveralCopiesAreNamedInTheMastersLine) {
  const PairList list = PairWalks("M", "C", Files({"d/take.wav"}), Files({"d/take.wv", "d/take.flac"}));
  // The next check calls front(), which is undefined on an empty list.
  ASSERT_EQ(list.entries.size(), 1u);
  // The copies are named without their folder and in name order, although the walk gave take.wv
  // first.
  EXPECT_EQ(EntryProblems(list, list.entries.front()),
            std::vector<std::string>{"M/d/take.wav: not compared: 2 copies (take.flac, take.wv)"});
}

TEST(FolderPairing, OnlyComparedPairsCountTheirBytesAndCarryTheWalksIdentities) {
  // Gives one entry of each kind in name order: a.wav is compared, b.wav has no copy, the master
  // of c.wav vanished, and d.wav has no master.
  const PairList list = PairWalks("M", "C", Files({"a.wav", "b.wav", "c.wav|vanished during the walk"}),
                                  Files({"a.wav", "c.wav", "d.wav"}));
  ASSERT_EQ(list.entries.size(), 4u);
  EXPECT_TRUE(list.identitiesKnown);
  EXPECT_EQ(list.entries[0].bytes, 100u + 100u);  // a.wav, both sides
  EXPECT_EQ(list.entries[0].masterIdentity, (FileIdentity{1, 100}));
  EXPECT_EQ(list.entries[0].copyIdentity, (FileIdentity{1, 100}));
  // The pair c.wav has files of 300 and 200 bytes, yet counts 0 because it is not compared.
  // Counting it would promise work that is never done.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(list.entries[i].bytes, 0u) << list.entries[i].Name();
}

TEST(FolderPairing, ProblemLinesNameTheFileAndTheReason) {
  // T.wav differs only in case from both t.wav and T.WAV, which makes three lines: one for the
  // master and one for each copy. The matched pair ok.wav adds none.
  const PairList list =
      PairWalks("masters", "copies", Files({"a\tb.wav|symbolic link to nothing", "solo.wav", "T.wav", "ok.wav"}),
                Files({"a\tb.wav", "e.Wav", "t.wav", "T.WAV", "ok.wav"}));
  std::vector<std::string> lines;
  for (const FolderEntry& e : list.entries) {
    for (const auto& line : EntryProblems(list, e)) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "copies/T.WAV: no file of that name in masters",
                       "masters/T.wav: more than one file in copies matches the name in another letter case",
                       "masters/a\\x09b.wav: symbolic link to nothing",
                       "copies/e.Wav: no file of that name in masters",
                       "masters/solo.wav: no file of that name in copies",
                       "copies/t.wav: no file of that name in masters",
                   }));
}

// Lines as a manifest holds them, and the pairs they give, in name order.
TEST(FolderPairing, ManifestSkipsBlankLinesUnescapesNamesAndPairsInNameOrder) {
  TempDir dir;
  // The line of a tab and a space counts as blank, not as a pair with empty paths. Since a tab
  // parts the two names, spaces can stand as they are, but a tab within a name must be written
  // \x09.
  const std::string text =
      "b.wav\tb copy.wav\r\n"
      "\r\n"
      "   \n"
      "sub/take 1.wav\tcopies/take 1.wav\n"
      "\t \n"
      "tab\\x09name.wav\tcopies/tab\\x09name.wav\r\n"
      "back\\x5cslash \\xFF.wav\tcopies/x.wav\n"
      "\n"
      "a.wav\ta.wav";  // no line end at the end
  // The unnamed stream closes at the end of this statement, so the text is on disk before
  // ReadManifest opens it. Binary mode keeps the line ends as given.
  std::ofstream(dir.path() / "pairs.txt", std::ios::binary) << text;
  std::string error;
  const auto list = ReadManifest(dir.File("pairs.txt"), &error);
  ASSERT_TRUE(list) << error;
  // Both roots are the manifest's own folder, so its paths do not depend on the working directory.
  EXPECT_EQ(list->masterRoot, dir.path().string());
  EXPECT_EQ(list->copyRoot, dir.path().string());
  // No walk took place, so there are no file identities to carry.
  EXPECT_FALSE(list->identitiesKnown);
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{
                              "a.wav > a.wav: pair",
                              "b.wav > b copy.wav: pair",
                              "back\\slash \xFF.wav > copies/x.wav: pair",
                              "sub/take 1.wav > copies/take 1.wav: pair",
                              "tab\tname.wav > copies/tab\tname.wav: pair",
                          }));
  EXPECT_EQ(CopyPath(*list, list->entries[4]), (dir.path() / "copies" / "tab\tname.wav").string());
}

// A manifest line of `bytes` bytes without its end: a.wav<TAB>c...c.
std::string LineOf(std::size_t bytes) { return "a.wav\t" + std::string(bytes - 6, 'c'); }

// The longest line ends in the piece after the one it starts in.
TEST(FolderPairing, ManifestLinesUpToTheLongestAreRead) {
  TempDir dir;
  // The limit of 65536 bytes leaves out the line end, whether that is LF, CRLF or the end of the
  // file.
  for (const std::string& text : {LineOf(65536) + "\nb.wav\tb.wav\n", LineOf(65536) + "\r\nb.wav\tb.wav",
                                  "b.wav\tb.wav\n" + LineOf(65536)}) {
    SCOPED_TRACE(text.size());
    std::ofstream(dir.path() / "m.txt", std::ios::binary) << text;
    std::string error;
    const auto list = ReadManifest(dir.File("m.txt"), &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->entries.size(), 2u);
    // Six of the 65536 bytes are "a.wav" and the tab, which leaves 65530 for the copy's name.
    EXPECT_EQ(list->entries[0].copy, std::string(65530, 'c'));
    EXPECT_EQ(list->entries[1].copy, "b.wav");
  }
}

TEST(FolderPairing, ManifestErrorsNameTheLine) {
  TempDir dir;
  // Blank lines count in the line numbers, as the third row shows. Rows with a raw NUL need the s
  // suffix, since a plain literal would end there; an escaped \x00 must be refused too, so the
  // check has to cover unescaped names. A line of 65537 spaces is too long rather than blank. Only
  // one CR belongs to the line end, so 65536 bytes followed by two CRs make 65537.
  const std::pair<std::string, std::string> cases[] = {
      {"a.wav\tb.wav\nno tab here\n", ":2: not a line of the form master<TAB>copy"},
      {"a.wav\tb.wav\tc.wav\n", ":1: not a line of the form master<TAB>copy"},
      {"\n\n\tb.wav\n", ":3: a path is empty"},
      {"a.wav\t\r\n", ":1: a path is empty"},
      {"a\\n.wav\tb.wav\n", ":1: a backslash that is not \\xHH"},
      {"a.wav\tb\\x4.wav\n", ":1: a backslash that is not \\xHH"},
      {"a.wav\0.bak\tb.wav\n"s, ":1: a path holds a NUL byte"},
      {"a.wav\tb.wav\n\nc.wav\t\0\n"s, ":3: a path holds a NUL byte"},
      {"a.wav\\x00.bak\tb.wav\n", ":1: a path holds a NUL byte"},
      {"x.wav\tx.wav\na.wav\tb.wav\\x00\r\n", ":2: a path holds a NUL byte"},
      {"\\x00\tb.wav\n", ":1: a path holds a NUL byte"},
      {LineOf(65537) + "\n", ":1: longer than 65536 bytes"},
      {LineOf(65537) + "\r\n", ":1: longer than 65536 bytes"},
      {"a.wav\tb.wav\n" + LineOf(65537), ":2: longer than 65536 bytes"},
      {"a.wav\tb.wav\n" + std::string(65537, ' ') + "\n", ":2: longer than 65536 bytes"},
      {LineOf(65536) + "\r\r\n", ":1: longer than 65536 bytes"},
  };
  for (const auto& [text, where] : cases) {
    SCOPED_TRACE(where);
    std::ofstream(dir.path() / "m.txt", std::ios::binary) << text;
    std::string error;
    // One bad line refuses the whole manifest, even after good lines, so no partial list comes
    // back.
    EXPECT_FALSE(ReadManifest(dir.File("m.txt"), &error));
    EXPECT_EQ(error, dir.File("m.txt") + where);
  }
  std::string error;
  EXPECT_FALSE(ReadManifest(dir.File("absent.txt"), &error));
  // A file that cannot be opened gets the system's reason and no line number.
  EXPECT_EQ(error, dir.File("absent.txt") + ": No such file or directory");
}

}  // namespace
}  // namespace velmaris::cli
