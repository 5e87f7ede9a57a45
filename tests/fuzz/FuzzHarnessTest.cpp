/*
 * Tests the checks that judge fuzz runs, then runs the targets over the corpus on disk. Most tests
 * of the checks share one pattern: build a value the check accepts, assert that, then for each
 * case take a fresh copy, break it and expect a fault. The first assertion matters, since a
 * baseline already at fault would let the cases pass for the wrong reason. The corpus test holds
 * the files in each target's folder against the seeds built in code, by name and by bytes, and
 * feeds each input to its target, where an empty text means that no invariant broke.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "FuzzHarness.h"
#include "ManifestTarget.h"
#include "MetadataTarget.h"
#include "Targets.h"

namespace velmaris::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FuzzSplit, FirstTwoBytesGiveTheMasterLength) {
  struct Case {
    Bytes input;
    Bytes master;
    Bytes copy;
  };
  // The length is taken modulo the remaining bytes plus one, so that the master may also take
  // everything: with three bytes left the modulus is 4, and a length of 3 stays 3 and leaves an
  // empty copy. Inputs too short to hold the two length bytes give two empty files instead of an
  // error.
  const Case cases[] = {
      {{}, {}, {}},
      {{7}, {}, {}},
      {{0, 0}, {}, {}},
      {{2, 0, 'a', 'b', 'c'}, {'a', 'b'}, {'c'}},
      {{3, 0, 'a', 'b', 'c'}, {'a', 'b', 'c'}, {}},
      {{4, 0, 'a', 'b', 'c'}, {}, {'a', 'b', 'c'}},  // wraps: 4 mod 4
      {{1, 1, 'a', 'b', 'c'}, {'a'}, {'b', 'c'}},    // 257 mod 4
  };
  for (const Case& c : cases) {
    const SplitInput split = Split(c.input.data(), c.input.size());
    EXPECT_EQ(split.master, c.master);
    EXPECT_EQ(split.copy, c.copy);
  }
  // 300 does not fit in one byte (44 + 1 * 256), so this round trip needs both length bytes in the
  // right order. With 302 bytes behind them the modulus is 303 and leaves 300 as it is.
  const Bytes master(300, 1), copy{9, 8};
  const Bytes joined = Join(master, copy);
  const SplitInput back = Split(joined.data(), joined.size());
  EXPECT_EQ(back.master, master);
  EXPECT_EQ(back.copy, copy);
}

TEST(FuzzInvariants, CatchBrokenReports) {
  AnalysisPair state;
  state.NewLine = "\r\n";
  state.FileNames(1) = "/a/one.wav";
  state.FileNames(2) = "/a/two.wav";
  // The three lines a report has to begin with. The names must agree with those in `state`, which
  // is why one of the cases below changes a name and nothing else.
  const std::string head =
      "Filename1: \t\t/a/one.wav\r\nFilename2: \t\t/a/two.wav\r\nFilelength: \t\t0 / 0 MB\r\n";
  AnalysisResult none;
  EXPECT_EQ(CheckRun(head, state, none, 1, 0), "");
  // A "nan" within an error line is accepted, while the same word in a length line below is a
  // fault. The check for finite numbers therefore has to tell the two kinds of line apart.
  EXPECT_EQ(CheckRun(head + "Error in File 1 (RIFF missing): nan \r\n", state, none, 1, 0), "");

  struct Case {
    std::string report;
    int messages;
    std::string fault;
  };
  // The expected texts are compared whole, so each case also fixes which fault is named first. The
  // empty report lacks its opening lines too, yet the missing CR LF is what must be reported.
  const Case cases[] = {
      {"", 0, "report does not end with CR LF"},
      {head + "Resolution: \t\t16 / 16 bit", 1, "report does not end with CR LF"},
      {head + "x\ny\r\n", 1, "a bare CR or LF inside a line: x\ny"},
      {"Filename1: \t\t/a/other.wav\r\nFilename2: \t\t/a/two.wav\r\nFilelength: \t\t0 / 0 MB\r\n", 1,
       "report does not begin with the two names and the sizes"},
      {head + "Length of file:\t\tnan:nan / 00:00.00 (Min:Sec)\r\n", 1,
       "a number that is not finite: Length of file:\t\tnan:nan / 00:00.00 (Min:Sec)"},
      {head + "0 of them are not identical (inf%)!\r\n", 1,
       "a number that is not finite: 0 of them are not identical (inf%)!"},
      {head, 2, "more than one message box in one run"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckRun(c.report, state, none, c.messages, 0), c.fault) << c.report;
  }
}

// Works on the counts of a comparison rather than on the report's text. The report stays the same
// throughout, and the result is what each case spoils.
TEST(FuzzInvariants, CatchImpossibleCounts) {
  AnalysisPair state;
  state.FileNames(1) = "/a/one.wav";
  state.FileNames(2) = "/a/two.wav";
  for (int n : {1, 2}) {
    state.Channels(n) = 2;
    state.BitsPerSample(n) = 16;
  }
  const std::string report =
      "Filename1: \t\t/a/one.wav\r\nFilename2: \t\t/a/two.wav\r\nFilelength: \t\t0 / 0 MB\r\n"
      "20 samples compared.\r\n";
  AnalysisResult good;
  good.comparable = true;
  good.files(1).opened = good.files(2).opened = true;
  good.comparison = ComparisonResult{};
  // The numbers depend on each other: 20 samples in 2 channels are 10 frames, the 3 mismatches all
  // lie on the left, and 3 / 20 gives the ratio 0.15. Change one and the others must follow, or
  // the baseline is refused.
  good.comparison->samplesCompared = 20;
  good.comparison->mismatches = good.comparison->mismatchesLeft = 3;
  good.comparison->mismatchRatio = 0.15;
  // 44 bytes of header, then 10 frames of 4 bytes each (2 channels of 16 bits), 84 bytes in all:
  // exactly the frames that were compared.
  const std::int64_t length = 44 + 4 * 10;
  ASSERT_EQ(CheckRun(report, state, good, 0, length), "");

  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing. One that captures
    // would not convert to it.
    void (*spoil)(AnalysisResult&);
    std::string fault;
  };
  // A case that would upset two rules at once adjusts the second value as well. With 23
  // mismatches, all of them also counted on the left, the sum still holds and only the range is
  // broken, as 20 samples were compared.
  const Case cases[] = {
      {[](AnalysisResult& r) { r.comparison->leadingZeroFrames(2) = -1; }, "negative leading zero count"},
      {[](AnalysisResult& r) { r.comparison->mismatches = r.comparison->mismatchesLeft = 23; },
       "mismatch count out of range"},
      {[](AnalysisResult& r) { r.comparison->mismatchesRight = 1; }, "left and right mismatches do not add up"},
      {[](AnalysisResult& r) { r.comparison->trailingNonZero = 1; }, "trailing non-zero count out of range"},
      {[](AnalysisResult& r) { r.comparison->mismatchRatio.reset(); }, "ratio given without frames or missing"},
      {[](AnalysisResult& r) { r.comparison->mismatchRatio = -0.5; }, "ratio not finite"},
      {[](AnalysisResult& r) { r.files(2).opened = false; }, "compared files that were not opened"},
      {[](AnalysisResult& r) { r.cancelled = true; }, "compared although not comparable or cancelled"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one case's damage does not reach the next.
    AnalysisResult spoilt = good;
    c.spoil(spoilt);
    EXPECT_EQ(CheckRun(report, state, spoilt, 0, length), c.fault);
  }
  // A length of 44 leaves no sample data at all, yet the 10 frames still pass, because the bound
  // allows for a block beyond the end of the file.
  EXPECT_EQ(CheckRun(report, state, good, 0, 44), "") << "one block past the end may be counted";
  // 1025 frames of 2 channels go beyond that allowance. This changes `good` itself, so it has to
  // stay behind the loop that copies it.
  good.comparison->samplesCompared = 2 * 1025;
  EXPECT_EQ(CheckRun(report, state, good, 0, 44), "more frames compared than the files hold");
}

// The baseline describes a file of 100 bytes: data from 44 to 84, then 12 bytes in which the LIST
// chunk fits, then an unparsed tail from 96 to the end. The cases move these borders by small
// amounts.
TEST(FuzzInvariants, CatchImpossibleLayouts) {
  DataLayout good;
  good.reading = LayoutReading::Chunks;
  good.formatUsable = true;
  good.format.sampleRate = 44100;
  good.dataOffset = 44;
  good.dataBytes = 40;
  good.declaredDataBytes = 40;
  good.chunks = {"fmt ", "data", "LIST"};
  good.unparsedTailOffset = 96;
  good.unparsedTailBytes = 4;
  const std::uint64_t length = 100;
  ASSERT_EQ(CheckLayout(good, length), "");

  // Several cases sit right at a limit. 57 data bytes from offset 44 end at 101, one past the
  // file. An offset of UINT64_MAX - 10 plus 40 bytes wraps round to 29, which a plain sum would
  // take for a valid end. A tail from 80 does reach the end of the file but begins before the data
  // stops at 84. Ten unlisted chunks beside the three listed need 104 bytes for their 8-byte
  // headers alone.
  struct Case {
    void (*spoil)(DataLayout&);
    std::string fault;
  };
  // clang-format off
  const Case cases[] = {
      {[](DataLayout& l) { l.reading = LayoutReading::Canonical; }, "not read by chunks"},
      {[](DataLayout& l) { l.dataBytes = 57; }, "data run past the end of the file"},
      {[](DataLayout& l) { l.dataOffset = UINT64_MAX - 10; }, "data run past the end of the file"},
      {[](DataLayout& l) { l.unparsedTailBytes = 3; }, "unparsed tail not behind the data and up to the end"},
      {[](DataLayout& l) { l.unparsedTailOffset = 80, l.unparsedTailBytes = 20; },
       "unparsed tail not behind the data and up to the end"},
      {[](DataLayout& l) { l.faults.push_back({"riff_size", "file length", "", false}); },
       "a fault without name, text or value"},
      {[](DataLayout& l) { l.faults.push_back({"fmt_missing", "fmt missing", "-", true}); },
       "usable format and blocking faults disagree"},
      {[](DataLayout& l) { l.formatUsable = false; }, "usable format and blocking faults disagree"},
      {[](DataLayout& l) { l.format.containerBits = 12; }, "usable format with impossible bits"},
      {[](DataLayout& l) { l.format.validBits = 17; }, "usable format with impossible bits"},
      {[](DataLayout& l) { l.format.type = SampleType::UInt8; }, "usable format with impossible bits"},
      {[](DataLayout& l) { l.format.channels = 65; }, "usable format with impossible channels or rate"},
      {[](DataLayout& l) { l.format.sampleRate = 0; }, "usable format with impossible channels or rate"},
      {[](DataLayout& l) { l.dataTruncated = true; }, "truncation and its fault disagree"},
      {[](DataLayout& l) {
         // The flag and the fault are set together, since either one alone is already refused as a
         // disagreement. What remains wrong is that all 40 declared bytes are present.
         l.dataTruncated = true;
         l.faults.push_back({"data_truncated", "data truncated", "40 bytes declared, 40 present", false});
       },
       "truncated but all declared bytes present"},
      {[](DataLayout& l) { l.chunks = {"fmt "}; }, "data chunk listed and missing, or neither"},
      {[](DataLayout& l) { l.chunks.push_back("LI\nT"); },
       "a listed chunk tag that is not 4 printable characters"},
      {[](DataLayout& l) { l.chunksNotListed = 10; }, "more chunks than the file can hold"},
  };
  // clang-format on
  for (const Case& c : cases) {
    DataLayout spoilt = good;
    c.spoil(spoilt);
    EXPECT_EQ(CheckLayout(spoilt, length), c.fault);
  }
}

// The expected bytes are derived from the layouts: for file 1 the canonical reading, from byte 44
// to the end, which is 6 bytes; for file 2 the chunk reading, 30 bytes from offset 20.
TEST(FuzzInvariants, CatchAnObserverThatSawTheWrongBytes) {
  PerFile<Bytes> files;
  files(1) = Bytes(50, 1);
  // Makes the second sample byte differ from its neighbours. Without it the case that swaps the
  // first two bytes would change nothing and go unnoticed.
  files(1)[45] = 2;
  files(2) = Bytes(60, 3);
  AnalysisResult result;
  result.files(1).opened = result.files(2).opened = true;
  result.files(1).layout.reading = LayoutReading::Canonical;  // bytes 44 to 50
  result.files(2).layout.reading = LayoutReading::Chunks;
  result.files(2).layout.dataOffset = 20;
  result.files(2).layout.dataBytes = 30;
  Observed good;
  good.seen(1) = Bytes(files(1).begin() + 44, files(1).end());
  good.seen(2) = Bytes(30, 3);
  // One End for each file that was read to its end. Both a missing and a repeated call count as
  // faults.
  good.ends(1) = good.ends(2) = 1;
  ASSERT_EQ(CheckObserved(result, good, files), "");

  struct Case {
    // Takes both sides, because a mismatch can come from either: the observer saw something else,
    // or the result says that there was nothing to see.
    void (*spoil)(AnalysisResult&, Observed&);
    std::string fault;
  };
  const Case cases[] = {
      {[](AnalysisResult&, Observed& o) { o.seen(1).pop_back(); },
       "file 1: the observer saw other bytes than the sample data"},
      {[](AnalysisResult&, Observed& o) { std::swap(o.seen(1)[0], o.seen(1)[1]); },
       "file 1: the observer saw other bytes than the sample data"},
      {[](AnalysisResult&, Observed& o) { o.seen(2).push_back(0); },
       "file 2: the observer saw other bytes than the sample data"},
      {[](AnalysisResult&, Observed& o) { o.ends(2) = 2; }, "file 2: the observer's End came 2 times"},
      {[](AnalysisResult&, Observed& o) { o.ends(1) = 0; }, "file 1: the observer's End came 0 times"},
      {[](AnalysisResult& r, Observed&) {
         // A blocking fault means that no data should have been handed over, so the single End
         // that was fine before is now one too many.
         r.files(2).layout.faults.push_back({"data_missing", "data missing", "-", true});
       },
       "file 2: the observer's End came 1 times"},
      {[](AnalysisResult& r, Observed&) { r.files(1).opened = false; }, "file 1: the observer's End came 1 times"},
  };
  for (const Case& c : cases) {
    AnalysisResult spoiltResult = result;
    Observed spoilt = good;
    c.spoil(spoiltResult, spoilt);
    EXPECT_EQ(CheckObserved(spoiltResult, spoilt, files), c.fault);
  }
}

// The checked-in corpus is what the seeds program writes, beside the finds kept from fuzz runs,
// and every input of it keeps the invariants of its target.
TEST(FuzzInvariants, CatchAManifestReadingThatNamesWhatItMayNot) {
  const std::string sha(64, 'a');
  // Two lines, each ended by a newline. CheckManifest counts newlines plus one, so line numbers 1
  // to 3 are in range and 3 is used by no entry.
  const std::string text = sha + "  a\n" + sha + "  b\n";
  const cli::ManifestContents good = cli::ReadManifest(text, cli::ManifestForm::Sum);
  ASSERT_EQ(CheckManifest(text, cli::ManifestForm::Sum, good), "");
  struct Case {
    const char* what;
    std::function<void(cli::ManifestContents&)> breakIt;
  };
  const std::vector<Case> cases = {
      {"'..'", [](cli::ManifestContents& c) { c.entries[0].path = "x/../../y"; }},
      {"absolute", [](cli::ManifestContents& c) { c.entries[0].path = "/etc/passwd"; }},
      {"'.'", [](cli::ManifestContents& c) { c.entries[0].path = "./a"; }},
      {"named twice", [](cli::ManifestContents& c) { c.entries[1].path = "a"; }},
      {"upper hex", [](cli::ManifestContents& c) { c.entries[0].digest[0] = 'A'; }},
      {"short digest", [](cli::ManifestContents& c) { c.entries[0].digest.pop_back(); }},
      {"line past the end", [](cli::ManifestContents& c) { c.entries[1].line = 9; }},
      {"a line twice",
       [](cli::ManifestContents& c) {
         c.refused.push_back({1, "x"});
       }},
      {"a reasonless refusal",
       [](cli::ManifestContents& c) {
         c.refused.push_back({3, ""});
       }},
      {"NUL", [](cli::ManifestContents& c) { c.entries[0].path += std::string(1, '\0'); }},
  };
  for (const Case& c : cases) {
    cli::ManifestContents broken = good;
    c.breakIt(broken);
    // Only the presence of a fault is required, not its wording, so `what` is printed to tell
    // which case slipped through.
    EXPECT_NE(CheckManifest(text, cli::ManifestForm::Sum, broken), "") << c.what;
  }
  cli::ManifestContents outside = good;
  // The entries themselves are unchanged. Their paths "a" and "b" are fine for a sum file, but a
  // bag's paths must begin with data/.
  EXPECT_NE(CheckManifest(text, cli::ManifestForm::BagIt, outside), "") << "a bag's path outside data/";
}

TEST(FuzzInvariants, CatchMetadataThatReachesTheTerminalRaw) {
  // The three escaped bytes are U+241B, a printable picture of the escape character. It must pass,
  // whereas the real control character in the first case must not.
  const metadata::FileMetadata good{{{"bext", "Description", "take \xE2\x90\x9B 1", ""}}, {}};
  ASSERT_EQ(CheckMetadata(good), "");
  struct Case {
    const char* what;
    std::function<void(metadata::FileMetadata&)> breakIt;
  };
  // The spoiled texts are spread over group, name and value, and over fields and faults, so that a
  // check which skips one of them is noticed. The C1 case is valid UTF-8 for U+009B, so testing
  // single bytes below 0x20 would miss it.
  const std::vector<Case> cases = {
      {"ESC", [](metadata::FileMetadata& m) { m.fields[0].value += "\x1b[2J"; }},
      {"C1 in UTF-8", [](metadata::FileMetadata& m) { m.fields[0].name += "\xC2\x9B"; }},
      {"right-to-left override", [](metadata::FileMetadata& m) { m.fields[0].group += "\xE2\x80\xAE"; }},
      {"no UTF-8", [](metadata::FileMetadata& m) { m.fields[0].value += "\xFF"; }},
      {"no group", [](metadata::FileMetadata& m) { m.fields[0].group.clear(); }},
      {"a raw fault",
       [](metadata::FileMetadata& m) {
         m.faults.push_back({"xml_malformed", "malformed XML", "\n"});
       }},
      {"a fault unnamed",
       [](metadata::FileMetadata& m) {
         m.faults.push_back({"", "malformed XML", "iXML"});
       }},
  };
  for (const Case& c : cases) {
    metadata::FileMetadata broken = good;
    c.breakIt(broken);
    EXPECT_NE(CheckMetadata(broken), "") << c.what;
  }
}

TEST(FuzzCorpus, EveryTargetKeepsItsInvariantsOnItsCheckedInCorpus) {
  for (const Target& target : Targets()) {
    const std::filesystem::path folder = std::filesystem::path(VELMARIS_FUZZ_CORPUS) / target.name;
    std::map<std::string, Bytes> corpus;
    std::size_t finds = 0;
    // Iterating over a folder that does not exist throws, so a target without a corpus folder
    // fails the test rather than being passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Binary mode keeps line ends and NUL bytes as they are, which the comparison with the seeds
      // depends on.
      std::ifstream in(entry.path(), std::ios::binary);
      corpus[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
      if (IsKeptFind(target, entry.path().filename().string())) ++finds;
    }
    std::map<std::string, Bytes> seeds;
    for (const Seed& seed : target.seeds()) {
      seeds[seed.name] = seed.input;
      // A seed whose name counts as a find would be left out of the comparison of bytes below, and
      // the seeds program would not clear it away either.
      EXPECT_FALSE(IsKeptFind(target, seed.name)) << target.name << "/" << seed.name << " is named as a find";
    }
    // Together with the loop below, which wants each file to be a find or a seed, equal numbers
    // mean that no seed is missing from the folder.
    EXPECT_EQ(corpus.size(), seeds.size() + finds) << target.name;
    EXPECT_GE(corpus.size(), 9u) << target.name;
    for (const auto& [name, input] : corpus) {
      // `count` comes first because `seeds[name]` would insert an empty entry for an unknown name.
      // Finds are exempt from the comparison, as no code builds them.
      EXPECT_TRUE(IsKeptFind(target, name) || (seeds.count(name) && seeds[name] == input))
          << target.name << "/" << name << " is no seed";
      // Runs for finds and seeds alike, so an input kept from an earlier fuzz run goes on being
      // tested.
      EXPECT_EQ(target.run(input.data(), input.size()), "") << target.name << "/" << name;
    }
  }
}

TEST(FuzzCorpus, AFindIsNamedAfterItsTarget) {
  const Target& cli = *FindTarget("cli");
  EXPECT_TRUE(IsKeptFind(cli, "cli-rifx-observer-bytes"));
  // The name and a hyphen must both be there with something behind them, and a longer word such as
  // "clip" does not count. "cli-odd.pair" shows that the prefix alone does not make a find.
  for (const char* name : {"cli", "cli-", "clip-x", "containers-x", "identical-0.pair", "cli-odd.pair"}) {
    EXPECT_FALSE(IsKeptFind(cli, name)) << name;
  }
}

}  // namespace
}  // namespace velmaris::fuzz
