// The residual in level terms (JSON always, text with --residual), and the limits that let a
// pair which differs pass.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using Values = std::vector<double>;

// A master whose samples are all even and far from silence, so that halving one gives an
// exact value and no frame of it is silent.
Values Master(const SampleFormat& format, std::size_t frames) {
  // Samples are interleaved, frame after frame, so there are frames times channels of them.
  Values values(frames * static_cast<std::size_t>(format.channels));
  // A quarter of full scale for integers, such as 2^13 = 8192 of 32768 at 16 bits, and a half for
  // float. That leaves room for the copies to add to a sample without overflow.
  const double top = format.type == SampleType::Float ? 0.5 : std::ldexp(1.0, format.containerBits - 3);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Halving, rounding and doubling gives an even number: at 16 bits the first value is 2420.9,
    // which becomes 2420. A result of 0 is replaced by 2 below; float samples skip the rounding.
    const double v = std::round(top * std::sin(0.01 * static_cast<double>(i) + 0.3) / 2) * 2;
    values[i] =
        format.type == SampleType::Float ? top * std::sin(0.01 * static_cast<double>(i) + 0.3) : (v == 0 ? 2 : v);
  }
  return values;
}

// The values as the file holds them: float 32 rounds them.
Values AsStored(const SampleFormat& format, Values values) {
  // The expected levels are held to 1e-9 dB, so they have to be worked out from the rounded values
  // and not from the doubles before storage.
  if (format.type == SampleType::Float && format.containerBits == 32) {
    for (double& v : values) v = static_cast<float>(v);
  }
  return values;
}

// For amplitude ratios, so one half is -6.02 dB. A ratio of 0 gives minus infinity, which is why
// the callers treat a channel without differences apart.
double Db(double ratio) { return 20 * std::log10(ratio); }

// Steps through one channel of the interleaved values: channel 0 of 2 in {3, 9, 4, 9} takes 3 and
// 4 and gives sqrt(25 / 2) = 3.54. At least one frame is needed, or the division is 0 / 0.
double Rms(const Values& values, std::size_t channel, std::size_t channels) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = channel; i < values.size(); i += channels, ++count) sum += values[i] * values[i];
  return std::sqrt(sum / static_cast<double>(count));
}

// The parsed output beside the raw run, since the tests need the exit status as well.
struct Pair {
  json j;
  CliRun run;
};

// Writes both files, runs the program and parses its output. The expected values are worked out
// index by index, hence --align none.
Pair RunPairOf(const SampleFormat& format, const Values& master, const Values& copy,
               std::vector<std::string> args) {
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
  std::vector<std::string> all = {"--json", "--align", "none"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(dir.File("m.wav"));
  all.push_back(dir.File("c.wav"));
  Pair pair;
  pair.run = RunCli(all);
  // Throws if stdout holds anything but one JSON document, which ends the calling test as a
  // failure.
  pair.j = json::parse(pair.run.out);
  return pair;
}

// Works out each level again from the sample values and compares it with the JSON. The cases vary
// the format and where the differences lie; those that touch one channel only also cover the null
// levels of the other.
TEST(CliResidual, EachChannelsPeakRmsAndNullDepthAreThoseOfTheDifferences) {
  struct Case {
    const char* name;
    SampleFormat format;
    std::function<Values(const Values&)> copy;
    // Expected per channel from the master and copy values, in dB: peak, RMS, null depth.
  };
  const Case cases[] = {
      {"16-bit halved", MakeFormat(SampleType::Int, 16, 2),
       [](const Values& m) {
         Values c = m;
         // Exact because the master is even. The residual is half the master, so the null depth
         // comes to -6.02 dB.
         for (double& v : c) v /= 2;
         return c;
       }},
      // Differences past 16 signed bits, left only, on the 16-bit stereo kernel's lanes.
      {"16-bit left swung to the far end", MakeFormat(SampleType::Int, 16, 2),
       [](const Values& m) {
         Values c = m;
         // Even indices are the left channel. A master of 8192 against -32768 differs by 40960,
         // more than a signed 16-bit number holds.
         for (std::size_t i = 0; i < c.size(); i += 2) c[i] = m[i] > 0 ? -32768 : 32767;
         return c;
       }},
      {"24-bit one step on every tenth sample", MakeFormat(SampleType::Int, 24, 1),
       [](const Values& m) {
         Values c = m;
         // 301 of the 3003 samples change. The peak is one step of 2^23, or -138.47 dBFS, and the
         // RMS lies below it.
         for (std::size_t i = 0; i < c.size(); i += 10) c[i] += 1;
         return c;
       }},
      {"float 32 minus a quarter", MakeFormat(SampleType::Float, 32, 2),
       [](const Values& m) {
         Values c = m;
         // The residual is a quarter of the master, about -12.04 dB; storing the copy as float 32
         // rounds it, so the exact figure comes from the stored values.
         for (double& v : c) v *= 0.75;
         return c;
       }},
      // One sample changed, every other block equal: the master's level counts the equal ones too.
      {"16-bit one sample in the first block", MakeFormat(SampleType::Int, 16, 2),
       [](const Values& m) {
         Values c = m;
         // Index 101 is the right sample of frame 50, so the left channel stays an exact null.
         c[101] += 2;
         return c;
       }},
      {"24-bit one sample near the end", MakeFormat(SampleType::Int, 24, 1),
       [](const Values& m) {
         Values c = m;
         c[c.size() - 7] -= 4;
         return c;
       }},
      {"8-bit one channel off by three", MakeFormat(SampleType::UInt8, 8, 2),
       [](const Values& m) {
         Values c = m;
         for (std::size_t i = 1; i < c.size(); i += 2) c[i] -= 3;
         return c;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Not a multiple of 8 frames: the vector loops leave a tail.
    const Values master = AsStored(k.format, Master(k.format, 3003));
    // The copy is rounded a second time, since the change made to it may not fit in a float 32.
    const Values copy = AsStored(k.format, k.copy(master));
    const Pair pair = RunPairOf(k.format, master, copy, {});
    const std::size_t channels = static_cast<std::size_t>(k.format.channels);
    // The magnitude of the most negative integer sample is 0 dBFS: 32768 at 16 bits, 128 at 8
    // bits.
    const double fullScale =
        k.format.type == SampleType::Float ? 1.0 : std::ldexp(1.0, k.format.containerBits - 1);
    Values residual(master.size());
    for (std::size_t i = 0; i < master.size(); ++i) residual[i] = copy[i] - master[i];
    const json& r = pair.j.at("residual");
    EXPECT_EQ(r.at("exact"), false);
    ASSERT_EQ(r.at("channels").size(), channels);
    for (std::size_t ch = 0; ch < channels; ++ch) {
      const json& level = r.at("channels").at(ch);
      double peak = 0;
      for (std::size_t i = ch; i < residual.size(); i += channels) peak = std::max(peak, std::fabs(residual[i]));
      // A channel without differences has no logarithm to give, so JSON null is expected in place
      // of a number.
      if (peak == 0) {
        EXPECT_TRUE(level.at("peak_dbfs").is_null());
        EXPECT_TRUE(level.at("null_depth_db").is_null());
        continue;
      }
      EXPECT_NEAR(level.at("peak_dbfs").get<double>(), Db(peak / fullScale), 1e-9) << ch;
      EXPECT_NEAR(level.at("rms_dbfs").get<double>(), Db(Rms(residual, ch, channels) / fullScale), 1e-9) << ch;
      EXPECT_NEAR(level.at("master_rms_dbfs").get<double>(), Db(Rms(master, ch, channels) / fullScale), 1e-9);
      EXPECT_NEAR(level.at("null_depth_db").get<double>(),
                  Db(Rms(residual, ch, channels) / Rms(master, ch, channels)), 1e-9);
    }
    // Both files have the same number of frames and are not shifted, so nothing sticks out at
    // either end.
    EXPECT_TRUE(r.at("overhang").is_null());
    EXPECT_TRUE(r.at("lead_in").is_null());
  }
}

TEST(CliResidual, AnExactNullHasNoLevelTheOverhangHasItsOwnAndTheTextFollowsTheJson) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  const Values master = Master(format, 2000);
  const Pair same = RunPairOf(format, master, master, {});
  EXPECT_EQ(same.j.at("residual").at("exact"), true);
  EXPECT_TRUE(same.j.at("residual").at("all").at("rms_dbfs").is_null());
  EXPECT_TRUE(same.j.at("residual").at("all").at("master_rms_dbfs").is_null()) << "not worked out";

  // A copy longer by sound of 1024 (-30.10 dBFS) in both channels: the compared part is an
  // exact null, the overhang has a level of its own against silence.
  Values longer = master;
  // 500 more stereo frames. The value is constant, so peak and RMS agree: 1024 / 32768 = 2^-5.
  longer.insert(longer.end(), 2 * 500, 1024);
  const Pair over = RunPairOf(format, master, longer, {"-q"});
  const json& r = over.j.at("residual");
  EXPECT_EQ(r.at("exact"), true);
  EXPECT_NEAR(r.at("overhang").at("peak_dbfs").get<double>(), Db(1024.0 / 32768), 1e-9);
  EXPECT_NEAR(r.at("overhang").at("rms_dbfs").get<double>(), Db(1024.0 / 32768), 1e-9);
  // Null depth is relative to the master's level, and the master has no sound beside the overhang.
  EXPECT_TRUE(r.at("overhang").at("null_depth_db").is_null());

  TempDir dir;
  Values copy = master;
  // Index 7 is in the right channel: channel 1 stays an exact null, and channel 2 peaks at 1 /
  // 32768 = -90.31 dBFS.
  copy[7] += 1;
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
  const CliRun text = RunCli({"--residual", dir.File("m.wav"), dir.File("c.wav")});
  // Takes everything from the first residual line to the end, so the comparison below also fails
  // on any text after the last line. If that line is missing, substr throws.
  const std::string lines = text.out.substr(text.out.find("Residual of channel 1"));
  // Run directly and not through RunPairOf, so that the JSON and the text come from the same
  // options.
  const json j = json::parse(RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")}).out).at("residual");
  // Two decimals, as the text prints them. The RMS figures are taken from the JSON, so the check
  // is that both outputs agree.
  const auto fixed = [](double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return std::string(buffer);
  };
  const json& ch2 = j.at("channels").at(1);
  EXPECT_EQ(lines,
            "Residual of channel 1: exact null\n"
            "Residual of channel 2: peak -90.31 dBFS, RMS " +
                fixed(ch2.at("rms_dbfs").get<double>()) + " dBFS, null depth " +
                fixed(ch2.at("null_depth_db").get<double>()) +
                " dB\n"
                "Residual of all channels: peak -90.31 dBFS, RMS " +
                fixed(j.at("all").at("rms_dbfs").get<double>()) + " dBFS, null depth " +
                fixed(j.at("all").at("null_depth_db").get<double>()) + " dB\n");
}

// Each limit is tried just on either side of the known difference, in the JSON verdict, the exit
// status and the text line.
TEST(CliTolerance, LimitsDecideThePass) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  const Values master = Master(format, 2000);
  Values oneStep = master;
  // Every third value is one step off, in both channels. The peak is 1 / 32768 = -90.31 dBFS, and
  // with a third of the samples changed the RMS is about -95.08 dBFS.
  for (std::size_t i = 0; i < oneStep.size(); i += 3) oneStep[i] += 1;
  struct Case {
    std::vector<std::string> limits;
    const char* verdict;
    int status;
    const char* line;  // the text line's start
  };
  // All limits given must hold together: in the fifth row the step limit holds, but an RMS of
  // -95.08 is above -120, so the pair is different.
  const Case cases[] = {
      {{"--tolerance", "1"}, "within_tolerance", 0, "Within tolerance: largest difference 1 step (limit 1)"},
      {{"--tolerance", "0"}, "different", 1, "Not within tolerance: largest difference 1 step (limit 0)"},
      {{"--max-peak-db", "-90"},
       "within_tolerance",
       0,
       "Within tolerance: residual peak -90.31 dBFS (limit -90.00)"},
      {{"--max-peak-db", "-91"}, "different", 1, "Not within tolerance: residual peak -90.31 dBFS (limit -91.00)"},
      {{"--tolerance", "1", "--max-rms-db", "-120"}, "different", 1, "Not within tolerance: residual RMS -"},
      {{"--tolerance", "2", "--max-peak-db", "-80", "--max-rms-db", "-60"},
       "within_tolerance",
       0,
       "Within tolerance: largest difference 1 step (limit 2), residual peak -90.31 dBFS (limit -80.00), residual "
       "RMS -"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    const Pair pair = RunPairOf(format, master, oneStep, k.limits);
    EXPECT_EQ(pair.j.at("verdict"), k.verdict);
    EXPECT_EQ(pair.run.status, k.status);
    EXPECT_EQ(pair.j.at("tolerance").at("held"), k.status == 0);
    // RunPairOf asks for JSON, so the text line needs files and a run of its own.
    TempDir dir;
    WriteBytes(dir.File("m.wav"), FormatWav(format, master));
    WriteBytes(dir.File("c.wav"), FormatWav(format, oneStep));
    std::vector<std::string> args = k.limits;
    args.push_back(dir.File("m.wav"));
    args.push_back(dir.File("c.wav"));
    const CliRun text = RunCli(args);
    EXPECT_EQ(text.status, k.status);
    const std::size_t at = text.out.find(k.line);
    ASSERT_NE(at, std::string::npos) << text.out;
    EXPECT_EQ(text.out[at - 1], '\n') << "a line of its own";
  }
  // Sound in the overhang breaks the limit like a difference does.
  Values longer = master;
  // The overhang is measured against silence, so its largest difference is 5: a limit of 4 fails
  // and one of 5 passes.
  longer.insert(longer.end(), 2 * 100, 5);
  EXPECT_EQ(RunPairOf(format, master, longer, {"-q", "--tolerance", "4"}).j.at("verdict"), "different");
  EXPECT_EQ(RunPairOf(format, master, longer, {"-q", "--tolerance", "5"}).j.at("verdict"), "within_tolerance");
  // Without limits there is no tolerance record; an identical pair stays identical.
  EXPECT_TRUE(RunPairOf(format, master, oneStep, {}).j.at("tolerance").is_null());
  EXPECT_EQ(RunPairOf(format, master, master, {"--tolerance", "1"}).j.at("verdict"), "identical");
}

// A tolerance speaks only for the samples compared. Here it holds, with a difference of 1 under a
// limit of 5, yet the unread bytes keep the verdict at different and the status at 1.
TEST(CliTolerance, NeverPassesWhatWasNotRead) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  const Values master = Master(format, 2000);
  Values copy = master;
  copy[10] += 1;
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  std::vector<std::uint8_t> bytes = FormatWav(format, copy);
  // Appended after FormatWav has written the sizes, so no header accounts for these bytes.
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});  // behind the data chunk, in no chunk
  WriteBytes(dir.File("c.wav"), bytes);
  const CliRun run = RunCli({"--json", "--tolerance", "5", dir.File("m.wav"), dir.File("c.wav")});
  const json j = json::parse(run.out);
  EXPECT_EQ(j.at("tolerance").at("held"), true);
  EXPECT_EQ(j.at("verdict"), "different");
  EXPECT_EQ(run.status, 1);
}

// Three pairs, one for each outcome: equal, one step off and 100 steps off, under a limit of 1
// step.
TEST(CliTolerance, FolderCountLineNamesThePairsWithin) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  const Values master = Master(format, 1000);
  Values oneStep = master;
  oneStep[5] += 1;
  Values far = master;
  far[5] += 100;
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "m");
  std::filesystem::create_directories(dir.path() / "c");
  for (const char* name : {"a.wav", "b.wav", "c.wav"})
    WriteBytes(dir.File(std::string("m/") + name), FormatWav(format, master));
  WriteBytes(dir.File("c/a.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c/b.wav"), FormatWav(format, oneStep));
  WriteBytes(dir.File("c/c.wav"), FormatWav(format, far));
  const CliRun run = RunCli({"--tolerance", "1", "-j", "1", dir.File("m"), dir.File("c")});
  // The third column counts differing samples and not their size, so b.wav and c.wav both show 1
  // and 0.050% and only the verdict tells them apart. The rows are matched in order as well.
  EXPECT_EQ(run.out,
            "a.wav\tidentical\t0\t0.000%\n"
            "b.wav\twithin tolerance\t1\t0.050%\n"
            "c.wav\tdifferent\t1\t0.050%\n"
            "1 identical, 1 within tolerance, 1 different, 0 not compared\n");
  // One pair outside the limit decides the status of the whole folder.
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace velmaris::testing
