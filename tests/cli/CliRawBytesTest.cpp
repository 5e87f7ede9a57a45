#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using namespace bytes;

// Every C0 byte, DEL and every C1 byte.
Bytes ControlBytes() {
  Bytes controls;
  for (int b = 0; b < 0x20; ++b) controls.push_back(static_cast<std::uint8_t>(b));
  controls.push_back(0x7F);
  for (int b = 0x80; b < 0xA0; ++b) controls.push_back(static_cast<std::uint8_t>(b));
  return controls;
}

// `count` bytes from `from` on, going round the control bytes.
Bytes Controls(std::size_t from, std::size_t count) {
  const Bytes all = ControlBytes();
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(all[(from + i) % all.size()]);
  return out;
}

// The first place where `text` is no UTF-8 or holds a control character other than tab and line
// feed, or a bidirectional control; empty where there is none.
std::string FirstRawControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return "a byte that starts no UTF-8 at " + std::to_string(i);
    char32_t c = length == 1 ? lead : static_cast<char32_t>(lead & (0x7Fu >> length));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return "a broken UTF-8 sequence at " + std::to_string(i);
      c = c << 6 | static_cast<char32_t>(next & 0x3Fu);
    }
    const bool bidirectional =
        c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c < 0xA0) || bidirectional) {
      return "control character " + std::to_string(static_cast<unsigned>(c)) + " at " + std::to_string(i);
    }
    i += length;
  }
  return {};
}

// Files whose header fields, chunk tags, sub-format and tags behind the form hold control bytes,
// each against a clean master, in the report, the JSON and both readings: nothing reaches
// standard output or standard error raw.
TEST(CliRawBytes, NoControlByteFromAFileReachesTheTerminal) {
  TempDir dir;
  const WavBuilder master = Noise(600, 3);
  master.WriteTo(dir.File("m.wav"));
  const Bytes data = Chunk("data", Fill(64, 0x11));
  std::vector<Bytes> files;
  // The canonical header's text fields (RIFF, WAVEfmt , data), round all the control bytes.
  for (std::size_t from = 0; from < ControlBytes().size(); from += 16) {
    Bytes header = master.Bytes();
    const Bytes fields = Controls(from, 16);
    std::copy(fields.begin(), fields.begin() + 4, header.begin());
    std::copy(fields.begin() + 4, fields.begin() + 12, header.begin() + 8);
    std::copy(fields.begin() + 12, fields.end(), header.begin() + 36);
    files.push_back(header);
  }
  // A sub-format of control bytes; tags whose texts are control bytes; a chunk tag behind the data.
  const Bytes fmt = U16(0xFFFE) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16) + U16(22) + U16(16) +
                    U32(3) + Controls(40, 16);
  files.push_back(Riff(Chunk("fmt ", fmt) + data));
  const Bytes pcm = Chunk("fmt ", U16(1) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16));
  const Bytes id3v1 = T("TAG") + Controls(0, 125);
  const Bytes id3v2 =
      T("ID3") + Bytes{3, 0, 0, 0, 0, 0, 75} + T("TIT2") + U32(0) + Fill(2) + Bytes{0} + Controls(5, 64);
  const Bytes apeItem = U32(65) + U32(0) + T("Title") + Fill(1) + ControlBytes();
  const Bytes ape = apeItem + T("APETAGEX") + U32(2000) + U32(apeItem.size() + 32) + U32(1) + U32(0) + Fill(8);
  files.push_back(Riff(pcm + data) + id3v2 + ape + id3v1);
  files.push_back(Riff(pcm + data) + Controls(3, 8) + Fill(20));
  files.push_back(Riff(pcm + data) + T("LIST") + Controls(9, 4) + Fill(8));  // runs past the end
  // What --metadata shows: bext texts, LIST INFO tags and texts, XML of raw bytes, C1 and
  // bidirectional controls in UTF-8, a vendor's chunk of a control tag, malformed XML.
  const Bytes bext = Controls(0, 256) + Controls(7, 64) + Controls(20, 18) + Fill(256) + Controls(30, 40);
  const Bytes info = T("INFO") + Chunk("INAM", Controls(1, 30)) + Chunk(std::string("I"), Controls(2, 9));
  const Bytes ixml = T("<BWFXML><Nâ® a='Â"
                       "2J'>") +
                     Controls(0, 9) + T("Ââ¦</Nâ®>") + T("</BWFXML>");
  files.push_back(Riff(pcm + Chunk("bext", bext) + Chunk("LIST", info) + Chunk("iXML", ixml) +
                       Chunk(std::string("[2J"), Controls(4, 6)) + Chunk("axml", T("<a>") + Controls(9, 5)) +
                       data));
  const std::vector<std::vector<std::string>> options = {{},
                                                         {"--json"},
                                                         {"--layout", "window"},
                                                         {"--layout", "window", "--json"},
                                                         {"--layout", "chunks", "--jsonl"},
                                                         {"--metadata"},
                                                         {"--metadata", "--json"}};
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::string copy = dir.File(std::to_string(f) + ".wav");
    WriteBytes(copy, files[f]);
    for (const std::vector<std::string>& args : options) {
      std::vector<std::string> all = args;
      all.push_back(dir.File("m.wav"));
      all.push_back(copy);
      const CliRun run = RunCli(all);
      SCOPED_TRACE("file " + std::to_string(f) + ", " + std::to_string(args.size()) + " options");
      EXPECT_NE(run.status, -1);
      EXPECT_EQ(FirstRawControl(run.out), "") << run.out;
      EXPECT_EQ(FirstRawControl(run.err), "") << run.err;
    }
  }
}

// Names that hold a control character in UTF-8: the C1 controls and the bidirectional ones.
const std::vector<std::string> kControlNames = {
    "csi\xC2\x9B"
    "31m",
    "osc\xC2\x9D"
    "0;title\x07",
    "nel\xC2\x85",
    "c1\xC2\x80\xC2\x9F",
    "rlo\xE2\x80\xAEvaw",
    "alm\xD8\x9C",
    "lrm\xE2\x80\x8E",
    "rlm\xE2\x80\x8F",
    "lre\xE2\x80\xAA",
    "pdf\xE2\x80\xAC",
    "lri\xE2\x81\xA6",
    "pdi\xE2\x81\xA9",
};

// Folders whose files bear those names: an identical pair, a copy that is no WAV file (an error
// line), a master without its copy and a copy without its master (folder lines).
TEST(CliRawBytes, NoControlCharacterOfANameReachesTheTerminalInFolderMode) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "m");
  std::filesystem::create_directory(dir.path() / "c");
  const WavBuilder master = Noise(100, 1);
  for (const std::string& name : kControlNames) {
    master.WriteTo(dir.File("m/" + name + ".wav"));
    master.WriteTo(dir.File("c/" + name + ".wav"));
    master.WriteTo(dir.File("m/" + name + " junk.wav"));
    WriteBytes(dir.File("c/" + name + " junk.wav"), T("junk"));
    master.WriteTo(dir.File("m/" + name + " alone.wav"));
    master.WriteTo(dir.File("c/" + name + " stray.wav"));
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--json"}, {"--jsonl", "-j", "3"}, {"--md5", "-r"}}) {
    std::vector<std::string> all = args;
    all.push_back(dir.File("m"));
    all.push_back(dir.File("c"));
    const CliRun run = RunCli(all);
    SCOPED_TRACE(std::to_string(args.size()) + " options");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(FirstRawControl(run.out), "") << run.out;
    EXPECT_EQ(FirstRawControl(run.err), "") << run.err;
  }
  const CliRun text = RunCli({dir.File("m"), dir.File("c")});
  EXPECT_NE(text.out.find("csi\\xC2\\x9B31m.wav\tidentical"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("rlo\\xE2\\x80\\xAEvaw junk.wav\tnot compared"), std::string::npos) << text.out;
}

// Two files: the report's name lines, the lines after it and the messages.
TEST(CliRawBytes, NoControlCharacterOfANameReachesTheTerminalWithTwoFiles) {
  TempDir dir;
  std::vector<std::string> names = kControlNames;
  names.push_back("esc\x1B[2J");
  names.push_back("tab\tcr\r");
  for (const std::string& name : names) {
    Noise(100, 1).WriteTo(dir.File(name + " m.wav"));
    Noise(100, 2).WriteTo(dir.File(name + " c.wav"));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--runs", "--explain", "--residual", "--md5"}, {"--json"}}) {
      std::vector<std::string> all = args;
      all.push_back(dir.File(name + " m.wav"));
      all.push_back(dir.File(name + " c.wav"));
      const CliRun run = RunCli(all);
      SCOPED_TRACE(name + ", " + std::to_string(args.size()) + " options");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(FirstRawControl(run.out), "") << run.out;
      EXPECT_EQ(FirstRawControl(run.err), "") << run.err;
    }
  }
  const CliRun run = RunCli({dir.File("esc\x1B[2J m.wav"), dir.File("rlo\xE2\x80\xAEvaw c.wav")});
  EXPECT_EQ(run.out.rfind("Filename1: \t\t" + dir.File("esc\\x1B[2J m.wav") + "\nFilename2: \t\t" +
                              dir.File("rlo\\xE2\\x80\\xAEvaw c.wav") + "\n",
                          0),
            0u)
      << run.out;
}

// Names and values of the command line in its usage errors, whatever part of it refuses them.
TEST(CliRawBytes, NoControlCharacterOfTheCommandLineReachesTheTerminalInAUsageError) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string folder = dir.File("folder");
  const std::string a = dir.File("a.wav");
  Noise(10, 1).WriteTo(a);
  for (std::string name : kControlNames) {
    name += "\x1B[2J";
    const std::string path = dir.File(name);
    const std::vector<std::vector<std::string>> cases = {
        {folder, path},
        {path, folder},
        {a, a, path},
        {"--" + name, a, a},
        {"-j", name, a, a},
        {"--shard", name, folder, folder},
        {"--plot", path + ".txt", a, a},
        {"--manifest", path},
        {"--layout", name, a, a},
        {"--copy-ext", name, folder, folder},
    };
    for (const std::vector<std::string>& args : cases) {
      const CliRun run = RunCli(args);
      SCOPED_TRACE(name + ", " + args.front());
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(FirstRawControl(run.err), "") << run.err;
    }
  }
  const CliRun run = RunCli({folder, dir.File("rlo\xE2\x80\xAEvaw.wav")});
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "velmaris-cli: " + folder + " is a folder and " +
                                                       dir.File("rlo\\xE2\\x80\\xAEvaw.wav") +
                                                       " is not: give two files or two folders");
}

}  // namespace
}  // namespace velmaris::testing
