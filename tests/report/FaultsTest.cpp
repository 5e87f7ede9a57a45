// Broken, vanishing and unreadable inputs, run through the whole analysis: each ends in a
// report a person can act on, and the next analysis in the same AnalysisPair is unaffected.
#include <gtest/gtest.h>

// FIFOs, descriptor limits and /proc are POSIX and Linux matters.
#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/MessageTexts.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::TempDir;
using testing::WavBuilder;
using testing::WriteBytes;

using testing::kFrameQuestion;
using testing::kNotComparable;

// `frames` frames in which no sample is 0.
std::vector<std::int16_t> Noise(std::size_t frames) {
  std::vector<std::int16_t> samples(2 * frames);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>((i % 2 ? -1 : 1) * static_cast<int>(1 + (i * 7919) % 30000));
  }
  return samples;
}

WavBuilder Good(std::size_t frames = 16) { return WavBuilder().Samples(Noise(frames)); }

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Head(const std::string& one, const std::string& two, const std::string& sizes = ". / .") {
  return Lines({"Filename1: \t\t" + one, "Filename2: \t\t" + two, "Filelength: \t\t" + sizes + " MB"});
}

std::string StereoFormat(const std::string& times = "00:00.00 / 00:00.00") {
  return Lines({"Number of channels: \t2 (Stereo) / 2 (Stereo)", "Sample frequency: \t44100 / 44100 Hz",
                "Resolution: \t\t16 / 16 bit", "Length of file:\t\t" + times + " (Min:Sec)", ""});
}

std::string Result(const std::string& zeros1, const std::string& zeros2, const std::string& compared,
                   const std::string& differing, const std::string& trailing) {
  return Lines({"File 1 starts with " + zeros1 + " pairs of zero samples",
                "File 2 starts with " + zeros2 + " pairs of zero samples", compared + " samples compared.",
                differing + ")!", "Longer files contains " + trailing + " Non-Zero-Samples at end!",
                "Calculation time =  0.00 sec."});
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class Faults : public ::testing::Test {
 protected:
  Faults() {
    state.NewLine = "\r\n";
    host.separator = ".";
  }

  AnalysisResult Run(const std::string& one, const std::string& two, const FileAccess& access = {}) {
    const int before = OpenDescriptors();
    AnalysisResult result = RunUncounted(one, two, access);
    EXPECT_EQ(OpenDescriptors(), before) << "both files are closed on return";
    return result;
  }

  AnalysisResult RunUncounted(const std::string& one, const std::string& two, const FileAccess& access = {}) {
    state.FileNames(1) = one;
    state.FileNames(2) = two;
    host.report.clear();
    host.messages.clear();
    return AnalyseFiles(state, host, access);
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const auto& m : host.messages)
      boxes.push_back(m.title + " " + std::to_string(static_cast<int>(m.style)) + ": " + m.text);
    return boxes;
  }

  // A good pair analysed now, in the same AnalysisPair, reports exactly what it reports in a fresh one.
  void ExpectUsableAfterwards() {
    const std::string one = dir.File("good-master.wav");
    const std::string two = dir.File("good-copy.wav");
    Good(20).WriteTo(one);
    WavBuilder().Samples(Noise(20)).ZeroFrames(3).WriteTo(two);
    AnalysisPair fresh;
    fresh.NewLine = "\r\n";
    fresh.FileNames(1) = one;
    fresh.FileNames(2) = two;
    FakeHost freshHost;
    AnalyseFiles(fresh, freshHost);
    ASSERT_EQ(freshHost.messages.size(), 1u) << "the frame counts differ";

    host.answers = {MessageAnswer::Ok};
    const AnalysisResult result = Run(one, two);
    EXPECT_EQ(host.report, freshHost.report);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning 1: " + kFrameQuestion});
    ASSERT_TRUE(result.comparison.has_value());
    EXPECT_EQ(result.comparison->samplesCompared, 2 * 19);
    EXPECT_EQ(result.verdict, Verdict::Identical);
  }

  TempDir dir;
  AnalysisPair state;
  FakeHost host;
};

// ----- Files that cannot be measured or opened

TEST_F(Faults, NamesThatAreNoReadableFileEndTheAnalysisRunWithOneLine) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string reason;
  };
  // clang-format off
  const Case cases[] = {
      {"folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, "No such file or directory"},
      {"link to a folder", [this](const std::string& p) { fs::create_directory_symlink(dir.path(), p); },
       "not a regular file"},
  };
  // clang-format on
  int round = 0;
  for (const Case& c : cases) {
    for (int file : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " as file " + std::to_string(file));
      const std::string bad = dir.File("bad" + std::to_string(++round) + ".wav");
      const std::string good = dir.File("good" + std::to_string(round) + ".wav");
      c.make(bad);
      Good().WriteTo(good);
      const std::string one = file == 1 ? bad : good;
      const std::string two = file == 1 ? good : bad;
      const AnalysisResult result = Run(one, two);
      EXPECT_EQ(host.report,
                Head(one, two) + Lines({"Error in File " + std::to_string(file) + " (cannot open): " + c.reason}));
      EXPECT_TRUE(host.messages.empty());
      EXPECT_FALSE(result.comparison.has_value());
      EXPECT_EQ(result.verdict, Verdict::NotCompared);
      ExpectUsableAfterwards();
    }
  }
}

// Removes a file once the sizes line has been written, that is between the analysis run's first and
// second question for the file's length.
class RemovingHost : public FakeHost {
 public:
  std::string victim;
  void AppendReport(const std::string& text) override {
    FakeHost::AppendReport(text);
    if (!victim.empty() && report.find("Filelength: ") != std::string::npos) {
      fs::remove(victim);
      victim.clear();
    }
  }
};

TEST_F(Faults, AFileRemovedBeforeItIsOpenedGivesOneCannotOpenLineAndNoComparison) {
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  for (const bool atTheOpen : {false, true}) {
    for (int file : {1, 2}) {
      SCOPED_TRACE(
          std::string(atTheOpen ? "between the length query and the open" : "between the two length queries") +
          ", file " + std::to_string(file));
      Good().WriteTo(one);
      Good().WriteTo(two);
      const std::string victim = file == 1 ? one : two;
      RemovingHost removingHost;
      FileAccess access;
      if (atTheOpen) {
        access.beforeOpen = [&](int n) {
          if (n == file) fs::remove(victim);
        };
      } else {
        removingHost.victim = victim;
      }
      state.FileNames(1) = one;
      state.FileNames(2) = two;
      const AnalysisResult result = AnalyseFiles(state, removingHost, access);
      EXPECT_EQ(removingHost.report, Head(one, two) + Lines({"Error in File " + std::to_string(file) +
                                                             " (cannot open): No such file or directory"}));
      EXPECT_TRUE(removingHost.messages.empty());
      EXPECT_FALSE(result.comparison.has_value());
      ExpectUsableAfterwards();
    }
  }
}

// Lets exactly `allowed` more descriptors be opened, then restores everything.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int allowed) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit tight = saved_;
    tight.rlim_cur = static_cast<rlim_t>(HighestDescriptor() + 1);
    ::setrlimit(RLIMIT_NOFILE, &tight);
    // Fill the gaps below the limit so that the next open really is the first refused one.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers_.push_back(fd);
    tight.rlim_cur += static_cast<rlim_t>(allowed);
    ::setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~DescriptorLimit() {
    ::setrlimit(RLIMIT_NOFILE, &saved_);
    for (int fd : fillers_) ::close(fd);
  }

 private:
  static int HighestDescriptor() {
    int highest = 2;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    return highest + 1;  // the directory listing held one open itself
  }
  rlimit saved_{};
  std::vector<int> fillers_;
};

TEST_F(Faults, OpenRefusedAfterTheLengthWasGivenClosesWhatWasOpened) {
  // The system answers the length query and then refuses the open, as when the file is
  // removed in between; here the process has run out of descriptors.
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  Good().WriteTo(one);
  Good().WriteTo(two);
  struct Case {
    int allowed;
    std::string lines;
  };
  const Case cases[] = {
      {0, Lines({"Error in File 1 (cannot open): Too many open files",
                 "Error in File 2 (cannot open): Too many open files"})},
      {1, Lines({"Error in File 2 (cannot open): Too many open files"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    // The pair itself is fine. This first analysis run also fills the undefined-behaviour sanitizer's
    // type cache, whose first look at an object needs a descriptor of its own.
    Run(one, two);
    ASSERT_EQ(host.report, Head(one, two) + StereoFormat() +
                               Result("0", "0", "30", "0 of them are not identical (0.000%", "0 out of 0"));
    AnalysisResult result;
    const int before = OpenDescriptors();
    {
      DescriptorLimit limit(c.allowed);
      result = RunUncounted(one, two);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "the file that was opened is closed again";
    EXPECT_EQ(host.report, Head(one, two) + c.lines);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(result.comparison.has_value());
    ExpectUsableAfterwards();
  }
}

// ----- Headers whose fields make no sense

TEST_F(Faults, HeaderFieldsOutOfRangeStopOnlyAPairThatCannotBeCompared) {
  struct Case {
    const char* name;
    void (*edit)(WaveHeader&);  // applied to the copy's header
    bool both;                  // applied to the master's header as well
    std::string afterHead;
    std::vector<std::string> boxes;
  };
  const std::string identical = Result("0", "0", "30", "0 of them are not identical (0.000%", "0 out of 0");
  const std::string question = "Warning 1: " + kFrameQuestion;
  const std::string notComparable = "Warning 48: " + kNotComparable;
  // clang-format off
  const Case cases[] = {
      {"RiffSize 0", [](WaveHeader& h) { h.RiffSize = 0; }, false,
       Lines({"Error in File 2 (file length): 0"}) + StereoFormat() + identical, {}},
      {"RiffSize -1", [](WaveHeader& h) { h.RiffSize = -1; }, false,
       Lines({"Error in File 2 (file length): -1"}) + StereoFormat() + identical, {}},
      {"RiffSize 0x7FFFFFFF", [](WaveHeader& h) { h.RiffSize = 0x7FFFFFFF; }, false,
       Lines({"Error in File 2 (file length): 2147483647"}) + StereoFormat() + identical, {}},
      {"FmtSize 0", [](WaveHeader& h) { h.FmtSize = 0; }, false,
       Lines({"Error in File 2 (Value not 16): 0"}) + StereoFormat() + identical, {}},
      {"FmtSize -1", [](WaveHeader& h) { h.FmtSize = -1; }, false,
       Lines({"Error in File 2 (Value not 16): -1"}) + StereoFormat() + identical, {}},
      {"FmtSize 0x7FFFFFFF", [](WaveHeader& h) { h.FmtSize = 0x7FFFFFFF; }, false,
       Lines({"Error in File 2 (Value not 16): 2147483647"}) + StereoFormat() + identical, {}},
      // No frame announced: the skip's read takes the copy's count below zero, nothing is
      // compared, and the master's remaining 15 frames are its trailing part.
      {"DataSize 0", [](WaveHeader& h) { h.DataSize = 0; }, false,
       StereoFormat() + Result("0", "0", "0", "0 of them are not identical (ratio undefined", "30 out of 30"),
       {question}},
      {"DataSize -1", [](WaveHeader& h) { h.DataSize = -1; }, false,
       StereoFormat() + Result("0", "0", "0", "0 of them are not identical (ratio undefined", "30 out of 30"),
       {question}},
      // A streaming encoder's placeholder: the copy claims 536870912 frames and ends after 16.
      {"DataSize 0x7FFFFFFF", [](WaveHeader& h) { h.DataSize = 0x7FFFFFFF; }, false,
       StereoFormat("00:00.00 / 202:53.94") +
           Result("0", "0", "30", "0 of them are not identical (0.000%", "0 out of 1073741792"),
       {question}},
      {"SampleBits 0", [](WaveHeader& h) { h.SampleBits = 0, h.DataSize = 0x7FFFFFFF; }, false,
       Lines({"Error in File 2 (Bit resolution): 0", "Error in File 2 (Block alignment): 4",
              "Number of channels: \t2 (Stereo) / 2 (Stereo)", "Sample frequency: \t44100 / 44100 Hz",
              "Resolution: \t\t16 / 0 bit", "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)", ""}),
       {notComparable}},
      {"SampleBits 1", [](WaveHeader& h) { h.SampleBits = 1, h.DataSize = 0x7FFFFFFF; }, false,
       Lines({"Error in File 2 (Bit resolution): 1", "Error in File 2 (Block alignment): 4",
              "Number of channels: \t2 (Stereo) / 2 (Stereo)", "Sample frequency: \t44100 / 44100 Hz",
              "Resolution: \t\t16 / 1 bit", "Length of file:\t\t00:00.00 / 3246:23.10 (Min:Sec)", ""}),
       {notComparable}},
      {"channels 0", [](WaveHeader& h) { h.ChannelCount = 0; }, false,
       Lines({"Error in File 2 (Number of channels): 0", "Error in File 2 (Block alignment): 4",
              "Number of channels: \t2 (Stereo) / 0 (Stereo)", "Sample frequency: \t44100 / 44100 Hz",
              "Resolution: \t\t16 / 16 bit", "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)", ""}),
       {notComparable}},
      // -32 frames, so a playing time just below zero, which shows as zero.
      {"channels -1", [](WaveHeader& h) { h.ChannelCount = -1; }, false,
       Lines({"Error in File 2 (Number of channels): -1", "Error in File 2 (Block alignment): 4",
              "Number of channels: \t2 (Stereo) / -1 (Stereo)", "Sample frequency: \t44100 / 44100 Hz",
              "Resolution: \t\t16 / 16 bit", "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)", ""}),
       {notComparable}},
      {"frequency 0 in one file", [](WaveHeader& h) { h.SamplesPerSec = 0; }, false,
       Lines({"Number of channels: \t2 (Stereo) / 2 (Stereo)", "Sample frequency: \t44100 / 0 Hz",
              "Resolution: \t\t16 / 16 bit", "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)", ""}),
       {notComparable}},
      {"frequency 0 in both", [](WaveHeader& h) { h.SamplesPerSec = 0; }, true,
       Lines({"Number of channels: \t2 (Stereo) / 2 (Stereo)", "Sample frequency: \t0 / 0 Hz",
              "Resolution: \t\t16 / 16 bit", "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)", ""}) +
           identical,
       {}},
      // 16 frames at -1 Hz last -16 s.
      {"frequency -1 in both", [](WaveHeader& h) { h.SamplesPerSec = -1; }, true,
       Lines({"Number of channels: \t2 (Stereo) / 2 (Stereo)", "Sample frequency: \t-1 / -1 Hz",
              "Resolution: \t\t16 / 16 bit", "Length of file:\t\t-00:16.00 / -00:16.00 (Min:Sec)", ""}) +
           identical,
       {}},
  };
  // clang-format on
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavBuilder master = Good();
    WavBuilder copy = Good();
    c.edit(copy.EditHeader());
    if (c.both) c.edit(master.EditHeader());
    master.WriteTo(one);
    copy.WriteTo(two);
    host.answers = {MessageAnswer::Ok};
    Run(one, two);
    EXPECT_EQ(host.report, Head(one, two) + c.afterHead);
    EXPECT_EQ(Boxes(), c.boxes);
    ExpectUsableAfterwards();
  }
}

// ----- Files too short for their header

TEST_F(Faults, ACopyShorterThanTheHeaderReadsItsMissingBytesAsZero) {
  const auto header = Good().Bytes();
  // Eight NUL bytes, as the report shows them.
  const std::string nuls = "\u2400\u2400\u2400\u2400";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> copy;
    std::string afterHead;
    std::vector<std::string> boxes;
  };
  // clang-format off
  const Case cases[] = {
      {"4 bytes", {'R', 'I', 'F', 'F'},
       Lines({"Error in File 2 (file length): 0", "Error in File 2 (WAVEfmt_ missing): " + nuls + nuls,
              "Error in File 2 (Value not 16): 0", "Error in File 2 (Value not 0): 0",
              "Error in File 2 (Number of channels): 0", "Error in File 2 (Bit resolution): 0",
              "Error in File 2 (data missing): " + nuls, "Number of channels: \t2 (Stereo) / 0 (Stereo)",
              "Sample frequency: \t44100 / 0 Hz", "Resolution: \t\t16 / 0 bit",
              "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)", ""}),
       {"Warning 48: " + kNotComparable}},
      // The missing top byte of DataSize reads as zero, so the header still announces the
      // master's 16 frames. The copy is at its end before the skip: its first frame is the
      // zero frame the buffer starts with, which differs from the master's in both samples.
      {"43 bytes", std::vector<std::uint8_t>(header.begin(), header.begin() + 43),
       Lines({"Error in File 2 (file length): 100"}) + StereoFormat() +
           Result("0", "0", "0", "2 of them are not identical (ratio undefined", "0 out of 32"),
       {}},
  };
  // clang-format on
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Good().WriteTo(one);
    WriteBytes(two, c.copy);
    Run(one, two);
    EXPECT_EQ(host.report, Head(one, two) + c.afterHead);
    EXPECT_EQ(Boxes(), c.boxes);
    ExpectUsableAfterwards();
  }
}

// ----- Files that change or fail while they are compared

// The path that an open descriptor of this process names.
std::string PathOf(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST_F(Faults, ACopyThatShrinksOrFailsMidwayIsAReadErrorWithNothingBehindItCompared) {
  // Reads deliver at most 4096 bytes, so that the copy's first read holds its header and 1013
  // frames. At its second read, inside the first block, the copy is cut to 100 frames, or its
  // reads start to fail.
  // Either way the copy's reads end at frame 1013 of the 3000 it held: a read error there. The
  // first frame is compared apart, then the 1012 frames both files delivered, never the filler
  // behind them; and no overhang is counted where the end of a file is unknown.
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  const auto lines = [](const std::string& reason) {
    const std::string all = Result("0", "0", "2024", "0 of them are not identical (0.000%", "0 out of 0");
    const std::size_t at = all.find("2024 samples");
    return all.substr(0, at) + Lines({"Error in File 2 (read error): " + reason}) + all.substr(at);
  };
  struct Case {
    const char* name;
    bool truncate;
    std::string afterFormat;
  };
  const Case cases[] = {
      {"cut short", true, lines("the file shrank while it was read: it ends at byte 4096, not 12044")},
      {"read error", false, lines("Input/output error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Good(3000).WriteTo(one);
    Good(3000).WriteTo(two);
    int copyReads = 0;
    FileAccess access{[&](int fd, void* buffer, std::size_t size) -> long {
      if (PathOf(fd) == two && ++copyReads >= 2) {
        if (!c.truncate) {
          errno = EIO;
          return -1;
        }
        if (copyReads == 2) fs::resize_file(two, kWaveHeaderSize + 4 * 100);
      }
      return ::read(fd, buffer, std::min<std::size_t>(size, 4096));
    }};
    const AnalysisResult result = Run(one, two, access);
    EXPECT_EQ(host.report, Head(one, two, ".01 / .01") + StereoFormat("00:00.07 / 00:00.07") + c.afterFormat);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(result.verdict, Verdict::NotCompared);  // a comparison that lost data to a read error proves nothing
    ASSERT_TRUE(result.comparison);
    EXPECT_EQ(result.comparison->failedFrame(2), std::optional<std::int64_t>(1013));
    ExpectUsableAfterwards();
  }
}

TEST_F(Faults, AFileThatShrinksWhileItIsReadIsAReadErrorInEitherReadingAndRole) {
  // Reads of at most 4096 bytes; the file is cut to 100 frames at its first read behind byte 4096,
  // the samples' second read: byte 4096 (frame 1013) in either reading, as both read on from the
  // piece the header was read from.
  struct Case {
    const char* name;
    LayoutMode layout;
    int shrinking;  // the file cut
    std::size_t masterFrames;
    std::size_t copyFrames;
    std::int64_t end;  // the byte its reads end at
    std::int64_t samplesCompared;
    std::int64_t trailingSamples;  // only what was read of the overhang
  };
  const Case cases[] = {
      {"chunks, the copy", LayoutMode::Chunks, 2, 3000, 3000, 4096, 2024, 0},
      {"chunks, the master", LayoutMode::Chunks, 1, 3000, 3000, 4096, 2024, 0},
      {"chunks, the longer copy in its overhang", LayoutMode::Chunks, 2, 1000, 3000, 4096, 1998, 26},
      {"the canonical reading, the longer master in its overhang", LayoutMode::Canonical, 1, 3000, 1000, 4096,
       1998, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string one = dir.File("master.wav");
    const std::string two = dir.File("copy.wav");
    Good(c.masterFrames).WriteTo(one);
    Good(c.copyFrames).WriteTo(two);
    const std::string& cut = c.shrinking == 1 ? one : two;
    const std::uintmax_t before = fs::file_size(cut);
    bool done = false;
    FileAccess access{[&](int fd, void* buffer, std::size_t size) -> long {
      const auto at = ::lseek(fd, 0, SEEK_CUR);  // the chunk walk's look behind the data is no sample read
      if (!done && PathOf(fd) == cut && at >= 4096 && at < 8192) {
        fs::resize_file(cut, kWaveHeaderSize + 4 * 100);
        done = true;
      }
      return ::read(fd, buffer, std::min<std::size_t>(size, 4096));
    }};
    AnalysisOptions options;
    options.layout = c.layout;
    state.FileNames(1) = one;
    state.FileNames(2) = two;
    host.answers = {MessageAnswer::Ok};
    const AnalysisResult result = AnalyseFiles(state, host, options, access);
    ASSERT_TRUE(result.comparison);
    const ComparisonResult& r = *result.comparison;
    EXPECT_EQ(r.readError(c.shrinking), "the file shrank while it was read: it ends at byte " +
                                            std::to_string(c.end) + ", not " + std::to_string(before));
    EXPECT_EQ(r.readError(3 - c.shrinking), "");
    EXPECT_EQ(r.failedFrame(c.shrinking), std::optional<std::int64_t>((c.end - 44) / 4));
    EXPECT_EQ(r.samplesCompared, c.samplesCompared);
    EXPECT_EQ(r.mismatches, 0);
    EXPECT_EQ(r.trailingSamples, c.trailingSamples);
    EXPECT_EQ(result.verdict, Verdict::NotCompared);
  }
}

// ----- One file under two names

TEST_F(Faults, TwoNamesForTheSameFileCompareAsIdentical) {
  const std::string one = dir.File("master.wav");
  Good().WriteTo(one);
  struct Case {
    const char* name;
    std::string other;
  };
  const Case cases[] = {
      {"the same name", one},
      {"hard link", dir.File("hard.wav")},
      {"symbolic link", dir.File("soft.wav")},
      {"relative link", dir.File("relative.wav")},
  };
  fs::create_hard_link(one, cases[1].other);
  fs::create_symlink(one, cases[2].other);
  fs::create_symlink("master.wav", cases[3].other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnalysisResult result = Run(one, c.other);
    EXPECT_EQ(host.report, Head(one, c.other) + StereoFormat() +
                               Result("0", "0", "30", "0 of them are not identical (0.000%", "0 out of 0"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(result.verdict, Verdict::Identical);
  }
  ExpectUsableAfterwards();
}

// ----- Nothing is written

struct Stamp {
  std::vector<std::uint8_t> bytes;
  timespec modified{};
  timespec changed{};  // any write or change of the file's metadata moves it
};

Stamp StampOf(const std::string& path) {
  Stamp stamp;
  std::ifstream in(path, std::ios::binary);
  stamp.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

void ExpectSameStamp(const Stamp& before, const Stamp& after) {
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.changed.tv_sec, before.changed.tv_sec);
  EXPECT_EQ(after.changed.tv_nsec, before.changed.tv_nsec);
}

TEST_F(Faults, AnAnalysisChangesNeitherFile) {
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  struct Case {
    const char* name;
    WavBuilder master;
    WavBuilder copy;
  };
  WavBuilder badHeader = Good(1500);
  badHeader.EditHeader().DataSize = -1;
  const Case cases[] = {
      {"compared", Good(1500), WavBuilder().ZeroFrames(5).Samples(Noise(1500))},
      {"header faults", Good(1500), badHeader},
      {"not comparable", Good(1500), WavBuilder().Tail({1, 2, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.master.WriteTo(one);
    c.copy.WriteTo(two);
    // An old time that any write would replace with the present one.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(one, old);
    fs::last_write_time(two, old);
    const Stamp before1 = StampOf(one);
    const Stamp before2 = StampOf(two);
    host.answers = {MessageAnswer::Ok};
    Run(one, two);
    ExpectSameStamp(before1, StampOf(one));
    ExpectSameStamp(before2, StampOf(two));
  }
}

TEST_F(Faults, FilesAreOpenedForReadingOnly) {
  const std::string one = dir.File("master.wav");
  const std::string two = dir.File("copy.wav");
  Good(100).WriteTo(one);
  Good(100).WriteTo(two);
  std::set<std::string> seen;
  std::vector<std::string> problems;
  FileAccess access{[&](int fd, void* buffer, std::size_t size) -> long {
    seen.insert(PathOf(fd));
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) problems.push_back(PathOf(fd) + " is open for writing");
    // A write of no bytes changes nothing, and a descriptor without write access refuses it.
    errno = 0;
    if (::write(fd, buffer, 0) != -1 || errno != EBADF) problems.push_back(PathOf(fd) + " accepts writes");
    return ::read(fd, buffer, size);
  }};
  const AnalysisResult result = Run(one, two, access);
  ASSERT_TRUE(result.comparison.has_value());
  EXPECT_EQ(seen, (std::set<std::string>{one, two}));
  EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace velmaris

#endif  // _WIN32
