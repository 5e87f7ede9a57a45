// --delta: the difference file, and how it is written: never half, never over what it must not.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

namespace fs = std::filesystem;
using Values = std::vector<double>;

// When the file can't be opened, `values` stays empty, so a caller that checks the size first
// fails there and not on a missing index.
struct Read {
  SF_INFO info{};
  Values values;
};

// sf_open fills in `info`, so the buffer can only be sized after it. sf_readf_double counts in
// frames, not samples: the buffer needs frames * channels values, which come back interleaved.
Read ReadDelta(const std::string& path) {
  Read read;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &read.info);
  if (!file) return read;
  read.values.resize(static_cast<std::size_t>(read.info.frames * read.info.channels));
  sf_readf_double(file, read.values.data(), read.info.frames);
  sf_close(file);
  return read;
}

// A sawtooth over the interleaved samples, starting again every 100: Ramp(n, 20, 1) runs 20 to
// 119, then 20 again. The values stay small however long the file is.
Values Ramp(std::size_t samples, double start, double step) {
  Values values(samples);
  for (std::size_t i = 0; i < samples; ++i) values[i] = start + step * static_cast<double>(i % 100);
  return values;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Copy minus master, divided by full scale, must come back exactly. The divisor is a power of two,
// so a step of 3 gives 3/32768 at 16 bits and 3/128 at 8 bits with no rounding, and the loop can
// compare with ASSERT_EQ.
TEST(CliDelta, HoldsEachComparedFramesDifferenceAtFullScale) {
  struct Case {
    SampleFormat format;
    int subtype;
  };
  const Case cases[] = {
      {MakeFormat(SampleType::Int, 16, 2), SF_FORMAT_FLOAT},
      {MakeFormat(SampleType::UInt8, 8, 1), SF_FORMAT_FLOAT},
      {MakeFormat(SampleType::Int, 24, 2), SF_FORMAT_DOUBLE},
      {MakeFormat(SampleType::Float, 32, 1), SF_FORMAT_DOUBLE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format.containerBits);
    const bool isFloat = k.format.type == SampleType::Float;
    const std::size_t channels = static_cast<std::size_t>(k.format.channels);
    // The float ramp moves in steps of 1/4096 from 0.25, and the change below is 4 such steps.
    // Float 32 holds all of these exactly, so writing the files adds no rounding to the
    // difference.
    const Values master = Ramp(3000 * channels, isFloat ? 0.25 : 20, isFloat ? 1.0 / 4096 : 1);
    Values copy = master;
    // Seven is odd, so in stereo the changed samples fall on both channels in turn. The samples
    // between them must come out as 0.
    for (std::size_t i = 0; i < copy.size(); i += 7) copy[i] += isFloat ? 1.0 / 1024 : 3;
    TempDir dir;
    WriteBytes(dir.File("m.wav"), FormatWav(k.format, master));
    WriteBytes(dir.File("c.wav"), FormatWav(k.format, copy));
    // Without alignment, frame 0 is paired with frame 0, so the index in the difference file is
    // the index in both inputs.
    const CliRun run =
        RunCli({"-q", "--align", "none", "--delta", dir.File("d.wav"), dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(run.status, 1) << run.err;
    const Read d = ReadDelta(dir.File("d.wav"));
    // The mask drops the container and byte order and leaves only the sample encoding.
    EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, k.subtype);
    EXPECT_EQ(d.info.channels, k.format.channels);
    EXPECT_EQ(d.info.samplerate, 44100);
    ASSERT_EQ(d.values.size(), master.size());
    const double fullScale = isFloat ? 1.0 : std::ldexp(1.0, k.format.containerBits - 1);
    for (std::size_t i = 0; i < master.size(); ++i) {
      ASSERT_EQ(d.values[i], (copy[i] - master[i]) / fullScale) << i;
    }
  }
}

// An infinity both files hold is no difference, whether a differing sample stands beside it in
// the piece the comparison read or not: inf - inf would be NaN.
TEST(CliDelta, IsZeroWhereBothFilesHoldTheSameInfinity) {
  const SampleFormat format = MakeFormat(SampleType::Float, 32, 1);
  Values master = Ramp(3000, 0.25, 1.0 / 4096);
  master[10] = HUGE_VAL;    // in the block that differs
  master[1500] = HUGE_VAL;  // in an equal block
  // Copied after the infinities are set, so both files hold them at the same places.
  Values copy = master;
  copy[20] += 1.0 / 1024;
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
  const CliRun run =
      RunCli({"-q", "--align", "none", "--delta", dir.File("d.wav"), dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 1) << run.err;
  const Read d = ReadDelta(dir.File("d.wav"));
  ASSERT_EQ(d.values.size(), master.size()) << run.err;
  for (std::size_t i = 0; i < d.values.size(); ++i) {
    // NaN equals nothing, not even itself, so an inf - inf written to the file would fail here.
    ASSERT_EQ(d.values[i], i == 20 ? copy[20] - master[20] : 0.0) << i;
  }
}

// The difference file covers the frames paired, not the copy's 300 extra frames at the start, so
// it is as long as the master.
TEST(CliDelta, FollowsTheAlignmentAndIsSilenceForAnIdenticalPair) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  // Runs from 50 to 347 and never touches zero, so the copy's silence ends exactly at frame 300.
  const Values master = Ramp(2 * 6000, 50, 3);
  Values late(2 * 300, 0.0);  // the copy starts 300 frames later, behind silence
  late.insert(late.end(), master.begin(), master.end());
  // Left sample of the copy's frame 400, which pairs with the master's frame 100: sample 2 * 100 =
  // 200 of the difference file, as 2/32768.
  late[2 * (300 + 100)] += 2;
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(format, late));
  const CliRun run = RunCli({"-q", "--delta", dir.File("d.wav"), dir.File("m.wav"), dir.File("c.wav")});
  const Read d = ReadDelta(dir.File("d.wav"));
  ASSERT_EQ(d.values.size(), master.size()) << run.err;
  for (std::size_t i = 0; i < d.values.size(); ++i) ASSERT_EQ(d.values[i], i == 200 ? 2.0 / 32768 : 0.0) << i;

  // An identical pair still gets its file, full length and all zeros.
  const CliRun same = RunCli({"--delta", dir.File("s.wav"), dir.File("m.wav"), dir.File("m.wav")});
  EXPECT_EQ(same.status, 0);
  const Read silence = ReadDelta(dir.File("s.wav"));
  EXPECT_EQ(silence.values, Values(master.size(), 0.0));
}

TEST(CliDelta, IsWrittenWholeOrNotAtAll) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(format, Ramp(2 * 1000, 10, 1)));
  WriteBytes(dir.File("c.wav"), FormatWav(format, Ramp(2 * 1000, 11, 1)));
  WriteBytes(dir.File("mono.wav"), FormatWav(MakeFormat(SampleType::Int, 16, 1), Ramp(1000, 10, 1)));
  // No WAV content, so any write to it, directly or through link.wav, shows when it is read back.
  std::ofstream(dir.File("old.wav")) << "keep";
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.File("old.wav"), dir.path() / "link.wav");
  // Taken once every input exists: from here on, a new name in the folder is an output or a
  // temporary file left behind.
  const std::set<std::string> before = Names(dir.path());
  const auto delta = [&](std::vector<std::string> extra, const std::string& copy) {
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir.File("m.wav"));
    args.push_back(dir.File(copy));
    return RunCli(args);
  };
  // An empty `line` leaves the message unchecked; the status and the folder's names are checked
  // for each case.
  struct Refused {
    std::vector<std::string> args;
    std::string copy;
    std::string line;
  };
  // --force lifts only the refusal of an existing regular file. Compared files, links and folders
  // stay refused with it.
  const Refused refused[] = {
      {{"--delta", dir.File("old.wav")}, "c.wav", dir.File("old.wav") + " exists: give --force to replace it"},
      {{"--force", "--delta", dir.File("c.wav")},
       "c.wav",
       dir.File("c.wav") + " is a file compared: not replaced"},
      {{"--force", "--delta", dir.File("link.wav")},
       "c.wav",
       dir.File("link.wav") + " is not a regular file: not replaced"},
      {{"--force", "--delta", dir.File("folder")},
       "c.wav",
       dir.File("folder") + " is not a regular file: not replaced"},
      {{"--delta", dir.File("new.wav")}, "mono.wav", ""},  // not comparable: no frame compared
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.args.back());
    const CliRun run = delta(r.args, r.copy);
    EXPECT_EQ(run.status, 2);
    if (!r.line.empty()) {
      EXPECT_EQ(run.err, "velmaris-cli: " + r.line + "\n");
    }
    EXPECT_EQ(Names(dir.path()), before) << "nothing created, nothing left behind";
  }
  // The names alone would not show a file overwritten in place, so the contents are looked at too:
  // 1000 stereo frames are 2000 samples.
  EXPECT_EQ(ReadDelta(dir.File("c.wav")).values.size(), 2000u) << "the copy untouched";
  std::ifstream old(dir.File("old.wav"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "keep");

  EXPECT_EQ(delta({"--force", "--delta", dir.File("old.wav")}, "c.wav").status, 1);
  // The two ramps start at 10 and 11, so each sample differs by one step.
  EXPECT_EQ(ReadDelta(dir.File("old.wav")).values, Values(2000, 1.0 / 32768));
  EXPECT_EQ(Names(dir.path()), before) << "replaced in place, no temporary name left";
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.wav"));
  EXPECT_EQ(RunCli({"--delta", dir.File("x.wav"), "-r", dir.File("folder"), dir.File("folder")}).status, 2);
}

// The WAV header holds rates up to 2^32 - 1 Hz, the difference file's writer only below 2^31.
TEST(CliDelta, ARateTooHighForTheDifferenceFileIsRefusedBeforeItIsWritten) {
  // The first rate too high, the highest a WAV header holds, and the last that fits: libsndfile
  // keeps the rate in a signed int.
  for (const std::uint32_t rate : {2147483648u, 4294967295u, 2147483647u}) {
    SCOPED_TRACE(rate);
    // One byte per frame keeps the header's 32-bit byte rate equal to the sample rate, so even
    // 4294967295 fits.
    SampleFormat format = MakeFormat(SampleType::UInt8, 8, 1);
    format.sampleRate = rate;
    const Values master = Ramp(1000, 100, 1);
    Values copy = master;
    copy[500] += 1;
    TempDir dir;
    WriteBytes(dir.File("m.wav"), FormatWav(format, master));
    WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
    const CliRun run = RunCli({"-q", "--delta", dir.File("d.wav"), dir.File("m.wav"), dir.File("c.wav")});
    if (rate == 2147483647u) {
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(ReadDelta(dir.File("d.wav")).info.samplerate, 2147483647);
      continue;
    }
    // The pair differs, which alone would give 1; the difference file that could not be written
    // makes it 2.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("1 of them are not identical"), std::string::npos) << "the pair is still compared";
    EXPECT_EQ(run.err, "velmaris-cli: " + dir.File("d.wav") +
                           ": the difference file was not written: a sample rate of " + std::to_string(rate) +
                           " Hz is more than it can hold (at most 2147483647 Hz)\n");
    // Neither d.wav nor a temporary file may remain.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"c.wav", "m.wav"}));
  }
}

}  // namespace
}  // namespace velmaris::testing
