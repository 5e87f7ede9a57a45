// --plot: the picture is drawn where the copy differs and nowhere else, in each of its forms.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "ExternalTools.h"
#include "PlotPicture.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using cli::PlotLayout;

constexpr std::size_t kRate = 44100;

// Gives `frames` stereo frames when read in pairs, or twice as many frames when read as mono.
// Rounding to whole numbers lets 16-bit samples hold the values exactly, and the peak of 8000
// leaves room for the changes the tests add.
std::vector<double> Tone(std::size_t frames) {
  std::vector<double> values(2 * frames);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = std::round(8000 * std::sin(0.003 * static_cast<double>(i)));
  return values;
}

// Whether the column at `x` holds a pixel of the residual's blue between `top` and `bottom`.
bool BlueIn(cairo_surface_t* image, int x, int top, int bottom) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = top; y < bottom; ++y) {
    const unsigned char* pixel = data + y * stride + x * 4;  // B, G, R, A in memory on little-endian
    // Grey has equal blue and red, so only a clear lead of blue counts: 200 against 100 passes,
    // 180 against 100 does not. The sum is an int, so a red above 175 does not wrap round.
    if (pixel[0] > pixel[2] + 80) return true;
  }
  return false;
}

TEST(CliPlot, TheLaneIsMarkedAtTheDifferenceAndNowhereElse) {
  TempDir dir;
  const std::size_t frames = 4 * kRate;
  const std::vector<double> master = Tone(frames);
  std::vector<double> copy = master;
  // Even indexes are channel 1, so channel 2 stays equal. 100 of 176400 frames change, under a
  // thousandth of the picture's time.
  for (std::size_t frame = kRate; frame < kRate + 100; ++frame) copy[2 * frame] += 1000;  // channel 1 at 1 s
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
  const CliRun run = RunCli({"-q", "--plot", dir.File("p.png"), dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 1) << run.err;
  cairo_surface_t* image = cairo_image_surface_create_from_png(dir.File("p.png").c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  PlotLayout layout;
  // The layout must have the channel count of the files before its height and lanes are compared
  // with the picture.
  layout.channels = 2;
  EXPECT_EQ(cairo_image_surface_get_width(image), PlotLayout::kWidth);
  EXPECT_EQ(cairo_image_surface_get_height(image), layout.Height());
  const auto x = [&](double seconds) {
    return static_cast<int>(layout.XOfFrame(seconds * kRate, static_cast<double>(frames)));
  };
  const int top1 = layout.LaneTop(0) + 6;
  const int bottom1 = layout.LaneTop(0) + layout.LaneHeight() - 2;
  bool marked = false;
  // The change is very narrow and the position is cut to a whole column, so a mark from one column
  // left to two right of it counts.
  for (int dx = -1; dx <= 2; ++dx) marked = marked || BlueIn(image, x(1.0) + dx, top1, bottom1);
  EXPECT_TRUE(marked) << "the difference's time";
  for (double seconds : {0.2, 0.5, 2.0, 3.5}) EXPECT_FALSE(BlueIn(image, x(seconds), top1, bottom1)) << seconds;
  const int top2 = layout.LaneTop(1) + 6;
  const int bottom2 = layout.LaneTop(1) + layout.LaneHeight() - 2;
  // 1.0 s is the time of channel 1's change, which must not show in channel 2's lane.
  for (double seconds : {0.5, 1.0, 2.0}) EXPECT_FALSE(BlueIn(image, x(seconds), top2, bottom2)) << "channel 2";
  cairo_surface_destroy(image);
}

TEST(CliPlot, TheEndingChoosesSvgOrPdfAndABadEndingNoFramesOrAnExistingFileAreRefused) {
  TempDir dir;
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  std::vector<double> master = Tone(kRate);
  std::vector<double> copy = master;
  // 501 = 2 * 250 + 1: one sample of channel 2 in frame 250, enough for exit status 1.
  copy[501] -= 3;
  WriteBytes(dir.File("m.wav"), FormatWav(format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
  // One channel against the master's two: the pair below of which no frame is compared.
  WriteBytes(dir.File("mono.wav"), FormatWav(MakeFormat(SampleType::Int, 16, 1), Tone(100)));
  EXPECT_EQ(RunCli({"-q", "--plot", dir.File("p.svg"), dir.File("m.wav"), dir.File("c.wav")}).status, 1);
  VELMARIS_REQUIRE_TOOL("python3");
  EXPECT_TRUE(RunTool(
      {"python3", "-c", "import sys, xml.etree.ElementTree as t; t.parse(sys.argv[1])", dir.File("p.svg")}))
      << "the SVG parses as XML";
  // An ending in upper case is taken too, and an identical pair, status 0, still gets its picture.
  EXPECT_EQ(RunCli({"-q", "--plot", dir.File("p.PDF"), dir.File("m.wav"), dir.File("m.wav")}).status, 0);
  std::ifstream pdf(dir.File("p.PDF"), std::ios::binary);
  // The five zero bytes stay in place if the file is absent, and then fail the comparison.
  std::string head(5, '\0');
  pdf.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");

  const CliRun badName = RunCli({"--plot", dir.File("p.jpg"), dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(badName.status, 2);
  EXPECT_NE(badName.err.find("give a name ending in .png, .svg or .pdf"), std::string::npos) << badName.err;
  const CliRun none = RunCli({"-q", "--plot", dir.File("n.png"), dir.File("m.wav"), dir.File("mono.wav")});
  EXPECT_EQ(none.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.File("n.png"))) << "nothing created when no frame was compared";
  // p.svg is left from the first run above, and without --force it is not replaced.
  EXPECT_EQ(RunCli({"--plot", dir.File("p.svg"), dir.File("m.wav"), dir.File("c.wav")}).status, 2) << "exists";
}

// The picture and the difference file in one file: refused as usage, before either file is read.
TEST(CliPlot, TheSameFileForThePictureAndTheDifferenceFileIsAUsageError) {
  namespace fs = std::filesystem;
  TempDir dir;
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  std::vector<double> copy = Tone(1000);
  copy[11] += 1;
  WriteBytes(dir.File("m.wav"), FormatWav(format, Tone(1000)));
  WriteBytes(dir.File("c.wav"), FormatWav(format, copy));
  // Known text in place of a picture, so that a write through one of the names below would show.
  std::ofstream(dir.File("x.png")) << "picture";
  fs::create_symlink(dir.File("x.png"), dir.path() / "l.png");
  fs::create_hard_link(dir.File("x.png"), dir.path() / "h.png");
  fs::create_directory_symlink(dir.path(), dir.path() / "here");
  const struct {
    std::string delta;
    std::string plot;
  } cases[] = {
      {dir.File("n.png"), dir.File("n.png")},       // neither exists
      {dir.File("x.png"), dir.File("x.png")},       // exists
      {dir.File("x.png"), dir.File("./x.png")},     // another spelling
      {dir.File("n.png"), dir.File("here/n.png")},  // through a link to the folder
      {dir.File("x.png"), dir.File("l.png")},       // a link to it
      {dir.File("h.png"), dir.File("x.png")},       // another name of it
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.plot);
    // --force rules out the refusal to replace an existing file, so status 2 here comes from the
    // two names being one file.
    const CliRun run =
        RunCli({"-q", "--force", "--delta", k.delta, "--plot", k.plot, dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "nothing read";
    const std::string line =
        "velmaris-cli: --delta " + k.delta + " and --plot " + k.plot + " name the same file\n";
    // Only the start is compared, since the usage follows the message.
    EXPECT_EQ(run.err.substr(0, line.size()), line);
    EXPECT_NE(run.err.find("Usage: velmaris-cli"), std::string::npos) << run.err;
    std::ifstream picture(dir.File("x.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(picture), {}), "picture");
    // n.png must also stay absent for the later case that names it through the folder link.
    EXPECT_FALSE(fs::exists(dir.File("n.png")));
  }
  CliEnvironment inDir;
  inDir.workingDirectory = dir.path().string();
  // The names are resolved in the child's folder, yet the message gives them as typed.
  const CliRun relative = RunCli({"-q", "--delta", "n.png", "--plot", "./n.png", "m.wav", "c.wav"}, inDir);
  EXPECT_EQ(relative.status, 2);
  const std::string line = "velmaris-cli: --delta n.png and --plot ./n.png name the same file\n";
  EXPECT_EQ(relative.err.substr(0, line.size()), line);
  EXPECT_FALSE(fs::exists(dir.File("n.png")));
  // The counterpart: two different new files are accepted, and status 1 comes from the one changed
  // sample.
  EXPECT_EQ(RunCli({"-q", "--delta", dir.File("d.wav"), "--plot", dir.File("d.png"), dir.File("m.wav"),
                    dir.File("c.wav")})
                .status,
            1)
      << "two files";
}

}  // namespace
}  // namespace velmaris::testing
