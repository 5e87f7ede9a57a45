// Escaped names, the shard hash and the progress line: the parts of folder mode that are plain
// functions, tested in the process.

#include <gtest/gtest.h>

#include <set>

#include "FolderProgress.h"
#include "NameText.h"
#include "Shard.h"

namespace velmaris::cli {
namespace {

// Runs tables of inputs and expected results through the helpers of folder mode. A name is checked
// in both directions: its escaped text must match, and that text must read back to the same bytes.
// Shards are checked from three sides: the hash against constants, the shares as a partition of a
// key set, and the text form k/n. The progress line is compared as a whole string. The tests share
// no state, and the failure messages name the row.
TEST(FolderNames, EscapedNameKeepsUtf8AndWritesEverythingElseAsHex) {
  // A C++ hex escape takes in all the hex digits that follow it, so a new row whose next letter is
  // a to f or a digit needs its literal split there.
  const std::pair<std::string, std::string> cases[] = {
      {"take 1.wav", "take 1.wav"},
      {"tab\tname.wav", "tab\\x09name.wav"},
      {"line\nfeed.wav", "line\\x0Afeed.wav"},
      {"cr\r.wav", "cr\\x0D.wav"},  // else a manifest line end would eat it
      {"back\\slash.wav", "back\\x5Cslash.wav"},
      {"\\x41.wav", "\\x5Cx41.wav"},  // text that looks like an escape reads back as itself
      {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
      {"caf\xE9.wav", "caf\\xE9.wav"},                                                             // Latin-1
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},  // é € 🎵
      {"\xC0\xAF", "\\xC0\\xAF"},                                                                  // overlong '/'
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong, three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                    // cut short at the end
      {"\xE2\x82x", "\\xE2\\x82x"},                  // cut short before a letter
      {"\x80z", "\\x80z"},                           // a continuation byte alone
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xC2\x80\xC2\x9B[31m\xC2\x9D\xC2\x9F", "\\xC2\\x80\\xC2\\x9B[31m\\xC2\\x9D\\xC2\\x9F"},  // C1 controls
      {"\xC2\xA0\xC2\x7F", "\xC2\xA0\\xC2\\x7F"},                      // no-break space is text
      {"\xD8\x9C", "\\xD8\\x9C"},                                      // Arabic letter mark
      {"\xE2\x80\x8E\xE2\x80\x8F", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},  // LRM, RLM
      {"\xE2\x80\xAA\xE2\x80\xAEvaw.exe", "\\xE2\\x80\\xAA\\xE2\\x80\\xAEvaw.exe"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},  // isolates
      {"\xE2\x80\x8D\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\x8D\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},  // their neighbours stay
      {"", ""},
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(EscapedName(name), shown) << shown;
    std::string error;
    // Reading back proves that the escaped text is unambiguous. A refusal compares unequal to the
    // name, and the message then shows why.
    EXPECT_EQ(UnescapedName(shown, &error), name) << shown << ": " << error;
  }
}

TEST(FolderNames, UnescapedNameTakesEitherCaseAndRefusesALoneBackslash) {
  std::string error;
  // The hex digits may be in either case, though EscapedName writes capitals; the expected bytes
  // are E9 and two backslashes.
  EXPECT_EQ(UnescapedName("caf\\xe9\\x5c\\x5C", &error), std::string("caf\xE9\\\\"));
  // Cut off after the backslash, the x or one digit; a wrong first or second digit; then other
  // escape styles, the doubled backslash and a capital X.
  for (const char* text : {"a\\", "a\\x", "a\\x4", "a\\xG1", "a\\x4G", "a\\n", "\\\\", "a\\X41"}) {
    // Cleared so that a message left by the previous text cannot pass for this one's.
    error.clear();
    EXPECT_EQ(UnescapedName(text, &error), std::nullopt) << text;
    EXPECT_EQ(error, "a backslash that is not \\xHH") << text;
  }
}

TEST(FolderShards, Fnv1a64OfTheNamesBytesMatchesTheKnownValues) {
  // Keys with bytes above 0x7F also catch a hash that mixes in a signed char, which would alter
  // the high bits.
  const std::pair<std::string, std::uint64_t> cases[] = {
      {"", 0xcbf29ce484222325u},
      {"a", 0xaf63dc4c8601ec8cu},
      {"foobar", 0x85944171f73967e8u},
      {"sub/take1.wav", 0x674801eaa1143540u},
      {"Caf\xC3\xA9/Take 2.WAV", 0x4d8ebe19af4d8517u},
      {"x\xFF.wav", 0x18b07700a340ad64u},  // the name's bytes, not its escaped text
  };
  for (const auto& [key, hash] : cases) EXPECT_EQ(Fnv1a64(key), hash) << key;
}

TEST(FolderShards, EveryKeyFallsInExactlyOneShare) {
  std::vector<std::string> keys;
  // The running number keeps all 300 keys distinct while folders repeat: 20 gives
  // disc3/take20.wav.
  for (int i = 0; i < 300; ++i)
    keys.push_back("disc" + std::to_string(i % 17) + "/take" + std::to_string(i) + ".wav");
  for (std::uint64_t n : {1u, 2u, 3u, 7u, 64u}) {
    SCOPED_TRACE(n);
    std::size_t total = 0;
    std::set<std::string> seen;
    // Shares are counted from 1, so the last one is n of n.
    for (std::uint64_t k = 1; k <= n; ++k) {
      for (const auto& key : keys) {
        if (!Shard{k, n}.Holds(key)) continue;
        ++total;
        seen.insert(key);
      }
    }
    // Both counts are needed: one key held twice and another by no share would still total 300,
    // but leave only 299 in the set.
    EXPECT_EQ(total, keys.size()) << "no key twice";
    EXPECT_EQ(seen.size(), keys.size()) << "every key once";
  }
  // Three shares of 300 keys are not lopsided.
  for (std::uint64_t k = 1; k <= 3; ++k) {
    const auto count = std::count_if(keys.begin(), keys.end(), [&](const std::string& key) {
      return Shard{k, 3}.Holds(key);
    });
    // An even split would be 100 keys a share, so 71 is the least that passes.
    EXPECT_GT(count, 70) << k;
  }
}

TEST(FolderShards, OnlyKOfNWithKFromOneToNIsAShard) {
  const std::pair<const char*, std::optional<std::pair<std::uint64_t, std::uint64_t>>> cases[] = {
      {"1/1", std::pair{1u, 1u}}, {"2/4", std::pair{2u, 4u}}, {"4/4", std::pair{4u, 4u}}, {"0/4", std::nullopt},
      {"5/4", std::nullopt},      {"1/0", std::nullopt},      {"+1/4", std::nullopt},     {"1/+4", std::nullopt},
      {"1 /4", std::nullopt},     {"1", std::nullopt},        {"", std::nullopt},         {"1/4/4", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto shard = ParseShard(text);
    // Stops the test on a mismatch, so that the expected pair is not read below when there is
    // none.
    ASSERT_EQ(shard.has_value(), expected.has_value()) << text;
    if (shard) {
      EXPECT_EQ(std::pair(shard->k, shard->n), *expected) << text;
    }
  }
}

TEST(FolderProgress, LineGivesPairsRateAndTimeLeftRoundedUpWithTheSeparator) {
  // In the first row 5,000,000 bytes in 2 s make 2.5 MB/s, and the 15,000,000 left take 6 s. Time
  // left follows bytes, not pairs: 7 of 1000 pairs with 10,000 s of bytes to go shows 2:46:40. In
  // the last row 3,500,000 bytes at 2800 MB/s need about a millisecond, which still shows as 0:01.
  const struct {
    std::size_t done, total;
    std::uint64_t doneBytes, totalBytes;
    double seconds;
    const char* separator;
    const char* line;
  } cases[] = {
      {2, 10, 5'000'000, 20'000'000, 2.0, ".", "2 of 10 pairs, 2.5 MB/s, 0:06 left"},
      {2, 10, 5'000'000, 20'000'000, 2.0, ",", "2 of 10 pairs, 2,5 MB/s, 0:06 left"},
      {1, 5, 0, 1000, 0.5, ".", "1 of 5 pairs, 0.0 MB/s, --:-- left"},    // no rate yet
      {1, 5, 1000, 1000, 0.0, ".", "1 of 5 pairs, 0.0 MB/s, 0:00 left"},  // no time passed, no bytes left
      {4, 5, 1000, 1000, 3.0, ".", "4 of 5 pairs, 0.0 MB/s, 0:00 left"},  // only orphans left
      {1, 3, 1'000'000, 60'200'000, 1.0, ".", "1 of 3 pairs, 1.0 MB/s, 1:00 left"},  // 59.2 s, rounded up
      {1, 3, 1'000'000, 3'600'500'000, 1.0, ".", "1 of 3 pairs, 1.0 MB/s, 1:00:00 left"},
      {7, 1000, 1'000'000, 10'001'000'000, 1.0, ".", "7 of 1000 pairs, 1.0 MB/s, 2:46:40 left"},
      {999, 1000, 3'500'000'000, 3'503'500'000, 1.25, ".", "999 of 1000 pairs, 2800.0 MB/s, 0:01 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLine(c.done, c.total, c.doneBytes, c.totalBytes, c.seconds, c.separator), c.line) << c.line;
  }
}

}  // namespace
}  // namespace velmaris::cli
