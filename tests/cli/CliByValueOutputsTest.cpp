// --delta and --plot of a pair compared by value: each file is read again in its own format, so
// that the difference file and the picture hold what differs and nothing else.

#include <cairo.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "PlotPicture.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using cli::PlotLayout;
using Values = std::vector<double>;

constexpr std::size_t kFrames = 20000;

struct OutputsCase {
  SampleFormat coarse;
  SampleFormat fine;
};

bool IsFloat(const SampleFormat& format) { return format.type == SampleType::Float; }

// A tone in steps of the coarse integer format, away from silence so that nothing is skipped.
Values CoarseValues(const SampleFormat& coarse) {
  const double top = std::ldexp(1.0, coarse.containerBits - 1);
  Values values(2 * kFrames);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = std::round(top / 3 * std::sin(0.01 * static_cast<double>(i))) + (i % 2 == 0 ? 7 : -5);
  return values;
}

// The same values as a file of `fine` holds them: shifted up, or s / 2^(n-1) as float.
Values AsFine(const OutputsCase& c, Values values) {
  for (double& v : values)
    v = IsFloat(c.fine) ? std::ldexp(v, 1 - c.coarse.containerBits)
                        : std::ldexp(v, c.fine.containerBits - c.coarse.containerBits);
  return values;
}

// One step of the coarse format, in the values of `format`'s file.
double CoarseStep(const OutputsCase& c, const SampleFormat& format) {
  if (format.containerBits == c.coarse.containerBits && !IsFloat(format)) return 1;
  return IsFloat(format) ? std::ldexp(1.0, 1 - c.coarse.containerBits)
                         : std::ldexp(1.0, format.containerBits - c.coarse.containerBits);
}

std::string Label(const OutputsCase& c, bool coarseMaster) {
  const auto name = [](const SampleFormat& f) {
    return std::string(f.type == SampleType::UInt8 ? "u"
                       : IsFloat(f)                ? "float "
                                                   : "") +
           std::to_string(f.containerBits);
  };
  return coarseMaster ? name(c.coarse) + " master, " + name(c.fine) + " copy"
                      : name(c.fine) + " master, " + name(c.coarse) + " copy";
}

class ByValueOutputs : public ::testing::TestWithParam<OutputsCase> {};

TEST_P(ByValueOutputs, DifferenceFileHoldsTheOneChangedSample) {
  const OutputsCase c = GetParam();
  constexpr std::size_t kChanged = 2 * 12345 + 1;
  for (const bool coarseMaster : {true, false}) {
    SCOPED_TRACE(Label(c, coarseMaster));
    const SampleFormat& masterFormat = coarseMaster ? c.coarse : c.fine;
    const SampleFormat& copyFormat = coarseMaster ? c.fine : c.coarse;
    const Values coarse = CoarseValues(c.coarse);
    const Values master = coarseMaster ? coarse : AsFine(c, coarse);
    Values copy = coarseMaster ? AsFine(c, coarse) : coarse;
    copy[kChanged] += CoarseStep(c, copyFormat);
    TempDir dir;
    WriteBytes(dir.File("m.wav"), FormatWav(masterFormat, master));
    WriteBytes(dir.File("c.wav"), FormatWav(copyFormat, copy));
    const CliRun run = RunCli({"-q", "--delta", dir.File("d.wav"), dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(run.status, 1) << run.err;
    SF_INFO info{};
    SNDFILE* file = sf_open(dir.File("d.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << run.err;
    Values delta(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(file, delta.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(delta.size(), copy.size());
    std::size_t nonZero = 0;
    for (double d : delta) nonZero += d != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 1u);
    EXPECT_EQ(delta[kChanged], std::ldexp(1.0, 1 - c.coarse.containerBits)) << "one coarse step at full scale";
  }
}

// Pixels of a channel's colour in the spectrum panel: blue for channel 1, orange for channel 2.
bool ChannelColourInSpectrum(cairo_surface_t* image, const PlotLayout& layout, int channel) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = layout.SpectrumTop() + 2; y < layout.SpectrumTop() + PlotLayout::kSpectrum - 2; ++y) {
    for (int x = PlotLayout::kLeft + 2; x < PlotLayout::kLeft + layout.PlotWidth() - 2; ++x) {
      const unsigned char* pixel = data + y * stride + x * 4;  // B, G, R, A in memory on little-endian
      if (channel == 0 ? pixel[0] > pixel[2] + 80 : pixel[2] > pixel[0] + 80) return true;
    }
  }
  return false;
}

// The spectrum is read from the files again: a copy that differs in channel 1 alone shows a
// spectrum of channel 1 and none of channel 2.
TEST_P(ByValueOutputs, PlotSpectrumShowsOnlyTheChangedChannel) {
  const OutputsCase c = GetParam();
  const Values coarse = CoarseValues(c.coarse);
  Values copy = AsFine(c, coarse);
  for (std::size_t frame = 5000; frame < 14000; ++frame)
    copy[2 * frame] += CoarseStep(c, c.fine) * std::round(20 * std::sin(0.3 * static_cast<double>(frame)));
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(c.coarse, coarse));
  WriteBytes(dir.File("c.wav"), FormatWav(c.fine, copy));
  const CliRun run = RunCli({"-q", "--plot", dir.File("p.png"), dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 1) << run.err;
  cairo_surface_t* image = cairo_image_surface_create_from_png(dir.File("p.png").c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const PlotLayout layout;
  EXPECT_TRUE(ChannelColourInSpectrum(image, layout, 0)) << "channel 1 differs";
  EXPECT_FALSE(ChannelColourInSpectrum(image, layout, 1)) << "channel 2 is equal";
  cairo_surface_destroy(image);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ByValueOutputs,
    ::testing::Values(OutputsCase{MakeFormat(SampleType::Int, 16, 2), MakeFormat(SampleType::Int, 24, 2)},
                      OutputsCase{MakeFormat(SampleType::Int, 16, 2), MakeFormat(SampleType::Float, 32, 2)},
                      OutputsCase{MakeFormat(SampleType::Int, 24, 2), MakeFormat(SampleType::Float, 64, 2)},
                      OutputsCase{MakeFormat(SampleType::UInt8, 8, 2), MakeFormat(SampleType::Int, 16, 2)}),
    [](const ::testing::TestParamInfo<OutputsCase>& test) {
      const auto name = [](const SampleFormat& f) {
        return std::string(f.type == SampleType::UInt8 ? "U"
                           : IsFloat(f)                ? "F"
                                                       : "I") +
               std::to_string(f.containerBits);
      };
      return name(test.param.coarse) + "_" + name(test.param.fine);
    });

}  // namespace
}  // namespace velmaris::testing
