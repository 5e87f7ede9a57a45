// Times the sample comparison on a long pair of noise files against `cmp -s` and against reading
// both files once (`cat` to /dev/null), and measures the memory the comparison adds.
//
//   velmaris_bench [--minutes M] [--runs N] [--dir FOLDER]
//
// Writes its files into a fresh folder under FOLDER (the system's temporary folder unless
// given) and removes it at the end. Every command runs once unmeasured first, so that the files
// sit in the page cache; then the commands alternate, N rounds, and medians are shown.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchFiles.h"
#include "compare/CompareKernel.h"
#include "input/FileLayer.h"
#include "input/riff/WaveHeader.h"
#include "run/AnalysisPair.h"
#include "support/CompareSamples.h"

// Measures how fast two WAV files are compared, and what the comparison costs beyond plain
// reading. Main writes a master and three copies, then runs a table of steps in rounds; each step
// returns a Timed, whose count must equal the step's expected value or the benchmark stops. The
// times are collected by step name, and the medians and ratios printed at the end look them up by
// the same names. TimeKernels then times the block functions on memory alone, without any file.
extern char** environ;

namespace velmaris::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A Host that keeps the report and shows nothing.
class QuietHost : public Host, private Progress {
 public:
  // The text is kept, not dropped, so the memory of the report counts in the measured peak, as it
  // would for a host that holds its report.
  void AppendReport(const std::string& text) override { report_ += text; }
  MessageAnswer ShowMessage(const std::string&, const std::string&, MessageStyle) override {
    return MessageAnswer::Ok;
  }
  void RepaintMain() override {}
  // The host is its own progress window. Progress is a private base, so the conversion works only
  // inside the class and callers get at it through this method alone.
  Progress& ProgressWindow() override { return *this; }
  float SecondsSinceMidnight() override { return 0.0f; }
  std::string DecimalSeparator() const override { return "."; }

 private:
  void Show(const std::string&) override {}
  void Update(const std::string&) override {}
  void Hide() override {}

  std::string report_;
};

// A line of /proc/self/status in KiB, such as VmRSS or VmHWM; -1 where there is none.
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps a key from matching a longer name that starts the same way. strtol skips the
    // blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

// Sets the peak resident size back to the current one.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  // On Linux, writing 5 to clear_refs resets VmHWM to the present resident size.
  clear << "5";
  // Without the flush the text could still sit in the stream's buffer, and a refused write would
  // not show in the state returned below.
  clear.flush();
  return static_cast<bool>(clear);
}

// The fallback where the peak cannot be reset. ru_maxrss is in KiB on Linux and covers the whole
// life of the process, so a difference of two readings shows only growth beyond every earlier
// peak, and is 0 for a run that stays below it.
long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Timed {
  double seconds = 0;
  // For an outside command this holds the exit status instead of a count.
  std::int64_t mismatches = 0;
  long addedPeakKiB = 0;  // peak resident size during the comparison beyond the size before it
};

// Reads the header only to move past it, so that the next record starts at the samples; its bytes
// are not looked at.
bool OpenBehindHeader(WavFile& file, const std::string& path) {
  std::string reason;
  if (!file.Open(path, &reason)) {
    std::cerr << path << ": " << reason << "\n";
    return false;
  }
  std::uint8_t header[kWaveHeaderSize];
  file.ReadRecord(header, sizeof header);
  return true;
}

Timed RunCompareSamples(const std::string& master, const std::string& copy, std::int64_t frames) {
  Timed timed;
  const bool peakReset = ResetPeak();
  // Both readings must come from the same source as chosen here. With 5120 KiB resident before and
  // a peak of 5376 KiB after, 256 KiB were added.
  const long before = peakReset ? StatusKiB("VmRSS") : MaxRssKiB();
  const auto start = Clock::now();
  {
    // The inner scope ends before the clock is read, so opening the files and destroying the pair,
    // the host and the files are all part of the time.
    AnalysisPair state;
    state.NewLine = "\r\n";
    state.SampleFrames(1) = frames;
    state.SampleFrames(2) = frames;
    QuietHost host;
    WavFile file1;
    WavFile file2;
    if (!OpenBehindHeader(file1, master) || !OpenBehindHeader(file2, copy)) std::exit(2);
    timed.mismatches = testing::CompareSamples(state, host, file1, file2).mismatches;
  }
  timed.seconds = SecondsSince(start);
  timed.addedPeakKiB = (peakReset ? StatusKiB("VmHWM") : MaxRssKiB()) - before;
  return timed;
}

// The same reads with only the mismatch count: the yardstick for what the extras cost.
Timed RunCountOnly(const std::string& master, const std::string& copy) {
  Timed timed;
  const auto start = Clock::now();
  WavFile file1;
  WavFile file2;
  if (!OpenBehindHeader(file1, master) || !OpenBehindHeader(file2, copy)) std::exit(2);
  std::uint8_t scratch1[kBytesPerBlock];
  std::uint8_t scratch2[kBytesPerBlock];
  // Ends as soon as either file does. Opening is timed here too, as in RunCompareSamples, so that
  // the two can be set against each other.
  while (!file1.Eof() && !file2.Eof()) {
    const std::uint8_t* block1 = file1.ViewRecord(kBytesPerBlock, scratch1);
    const std::uint8_t* block2 = file2.ViewRecord(kBytesPerBlock, scratch2);
    timed.mismatches += CountDifferences(block1, block2);
  }
  timed.seconds = SecondsSince(start);
  return timed;
}

// Runs a command to its end, its output sent to /dev/null; returns the time and exit status.
Timed RunCommand(const std::vector<std::string>& command) {
  // posix_spawnp wants a null-terminated array of pointers. These point into the strings of
  // `command`, which must stay unchanged until the call is done.
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Timed timed;
  // Started before the spawn, so the start of the process counts in the command's time.
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::cerr << "cannot start " << command[0] << "\n";
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  timed.seconds = SecondsSince(start);
  posix_spawn_file_actions_destroy(&actions);
  // The status goes where a count would, so that Main's one check covers commands as well: cmp
  // gives 0 for equal files and 1 for differing ones. A command ended by a signal gives -1, which
  // no step expects.
  timed.mismatches = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return timed;
}

// Takes its values by copy, so sorting leaves the caller's order alone. There must be at least one
// value. Of 11 it takes the one at index 5; of 4, the mean of those at 1 and 2.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The block kernels alone, on 1 MiB per side held in memory.
void TimeKernels() {
  constexpr std::size_t kBlocks = 256;
  std::vector<std::uint8_t> a(kBlocks * kBytesPerBlock);
  std::uint32_t state = 12345;
  for (auto& byte : a) {
    // The fixed seed gives the same bytes on every run. Unsigned arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  std::vector<std::uint8_t> differing = a;
  // Flips the lowest bit of each sample's low byte, so every 16-bit sample differs by exactly one.
  for (std::size_t i = 0; i < differing.size(); i += 2) differing[i] ^= 1;

  struct Kernel {
    const char* name;
    const std::vector<std::uint8_t>* other;
    std::function<std::int64_t(const std::uint8_t*, const std::uint8_t*)> run;
  };
  // clang-format off
  const std::vector<Kernel> kernels = {
      {"count only, equal blocks", &a, [](auto x, auto y) { return CountDifferences(x, y); }},
      {"count only, differing blocks", &differing, [](auto x, auto y) { return CountDifferences(x, y); }},
      {"left count, differing blocks", &differing, [](auto x, auto y) { return CountLeftDifferences(x, y); }},
      {"largest difference, differing blocks", &differing,
       [](auto x, auto y) { return LargestDifference(x, y); }},
  };
  // clang-format on
  std::printf("\nBlock kernels in memory (1024 frames = 8 KiB of both files per block):\n");
  for (const auto& kernel : kernels) {
    std::vector<double> perBlock;
    // The results are summed and a digit of the sum is printed, so that the compiler cannot drop
    // the kernel calls as unused.
    std::int64_t sink = 0;
    for (int round = 0; round < 5; ++round) {
      const auto start = Clock::now();
      constexpr int kRepeats = 400;
      for (int r = 0; r < kRepeats; ++r) {
        for (std::size_t b = 0; b < kBlocks; ++b) {
          sink += kernel.run(a.data() + b * kBytesPerBlock, kernel.other->data() + b * kBytesPerBlock);
        }
      }
      // One round covers 400 * 256 = 102400 blocks; the factor 1e9 makes nanoseconds of seconds.
      perBlock.push_back(SecondsSince(start) * 1e9 / (kRepeats * kBlocks));
    }
    const double ns = Median(perBlock);
    // Bytes per nanosecond are the same number as GB per second: 8192 bytes in 100 ns are 81.9
    // GB/s.
    std::printf("  %-34s %7.1f ns/block  %6.1f GB/s  (%lld)\n", kernel.name, ns, 8192 / ns,
                static_cast<long long>(sink % 10));
  }
}

struct Options {
  double minutes = 30;
  int runs = 11;
  std::filesystem::path folder = std::filesystem::temp_directory_path();
};

Options Parse(int argc, char** argv) {
  Options options;
  // An option takes the next argument as its value and steps over it. An option standing last
  // without a value falls through to the usage message.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--minutes" && hasValue) {
      // Text that is no number gives 0, which Main turns away as too few frames.
      options.minutes = std::atof(argv[++i]);
    } else if (arg == "--runs" && hasValue) {
      // At least one measured round, since Median needs a value.
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && hasValue) {
      options.folder = argv[++i];
    } else {
      std::cerr << "usage: velmaris_bench [--minutes M] [--runs N] [--dir FOLDER]\n";
      std::exit(2);
    }
  }
  return options;
}

int Main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  // The default of 30 minutes gives 79380000 frames, at 4 bytes each about 317.5 MB per file.
  const auto frames = static_cast<std::int64_t>(options.minutes * 60 * 44100);
  if (frames < 2) {
    std::cerr << "--minutes too small\n";
    return 2;
  }
  ScratchFolder folder(options.folder);
  const std::string master = folder.File("master.wav");
  std::vector<CopyPlan> copies = {{folder.File("identical.wav"), CopyKind::Identical},
                                  {folder.File("every37th.wav"), CopyKind::Every37thBlock},
                                  {folder.File("independent.wav"), CopyKind::Independent}};
  const double megabytes = (44.0 + 4.0 * static_cast<double>(frames)) / 1e6;
  std::printf("Writing %g min of 16-bit stereo 44100 Hz noise: %lld frames, %.1f MB per file, 4 files\n",
              options.minutes, static_cast<long long>(frames), megabytes);
  // Shows the line before the long writing starts, even where the output is buffered.
  std::fflush(stdout);
  // Must run before the steps are built: it fills in differingSamples, and each step copies that
  // number as its expected count.
  WriteNoiseFiles(master, frames, copies);
  // Refers to an element of `copies`, so the vector must not grow from here on.
  const std::string& identical = copies[0].path;

  // Each measured step: a name and what it runs. The comparison's steps check their count.
  struct Step {
    std::string name;
    std::function<Timed()> run;
    std::int64_t expected;
  };
  // clang-format off
  std::vector<Step> steps = {
      {"CompareSamples, identical", [&] { return RunCompareSamples(master, identical, frames); }, 0},
      {"count-only loop, identical", [&] { return RunCountOnly(master, identical); }, 0},
      {"cmp -s, identical", [&] { return RunCommand({"cmp", "-s", master, identical}); }, 0},
      {"cat both > /dev/null", [&] { return RunCommand({"cat", master, identical}); }, 0},
      {"CompareSamples, every 37th block", [&] { return RunCompareSamples(master, copies[1].path, frames); },
       copies[1].differingSamples},
      {"count-only loop, every 37th block", [&] { return RunCountOnly(master, copies[1].path); },
       copies[1].differingSamples},
      {"CompareSamples, independent noise", [&] { return RunCompareSamples(master, copies[2].path, frames); },
       copies[2].differingSamples},
      {"count-only loop, independent noise", [&] { return RunCountOnly(master, copies[2].path); },
       copies[2].differingSamples},
  };
  // clang-format on

  std::map<std::string, std::vector<double>> times;
  long addedPeakKiB = 0;
  for (int round = 0; round <= options.runs; ++round) {  // round 0 warms the cache, unmeasured
    // Each round starts one step further on, so that no step always follows the same one.
    for (std::size_t k = 0; k < steps.size(); ++k) {
      // With 8 steps, round 3 begins at step 3 and wraps round to end at step 2.
      const Step& step = steps[(k + static_cast<std::size_t>(round)) % steps.size()];
      const Timed timed = step.run();
      // Checked in the unmeasured round too, so a wrong count ends the run before any time is
      // taken.
      if (timed.mismatches != step.expected) {
        std::fprintf(stderr, "%s: found %lld, expected %lld\n", step.name.c_str(),
                     static_cast<long long>(timed.mismatches), static_cast<long long>(step.expected));
        return 1;
      }
      if (round == 0) continue;
      times[step.name].push_back(timed.seconds);
      // Only the CompareSamples steps set this; the others leave 0, which cannot raise the
      // maximum.
      addedPeakKiB = std::max(addedPeakKiB, timed.addedPeakKiB);
    }
  }

  // The names here and in the ratios below must match the step names to the letter: a name not in
  // the map would add an empty list, and Median cannot take one.
  const double cmpTime = Median(times["cmp -s, identical"]);
  const double catTime = Median(times["cat both > /dev/null"]);
  std::printf("\nMedians of %d runs, warm cache:\n", options.runs);
  std::printf("  %-36s %8s %10s %8s\n", "", "seconds", "/ cmp -s", "/ cat");
  for (const auto& step : steps) {
    const double t = Median(times[step.name]);
    std::printf("  %-36s %8.3f %10.2f %8.2f\n", step.name.c_str(), t, t / cmpTime, t / catTime);
  }
  // A ratio of two medians, not the median of ratios taken round by round.
  const auto ratio = [&](const char* a, const char* b) { return Median(times[a]) / Median(times[b]); };
  std::printf("\n  every 37th block / identical:                  %.3f\n",
              ratio("CompareSamples, every 37th block", "CompareSamples, identical"));
  std::printf(
      "  extras' cost, CompareSamples / count-only loop: identical %.3f, every 37th %.3f, "
      "independent %.3f\n",
      ratio("CompareSamples, identical", "count-only loop, identical"),
      ratio("CompareSamples, every 37th block", "count-only loop, every 37th block"),
      ratio("CompareSamples, independent noise", "count-only loop, independent noise"));
  std::printf("  memory added during a comparison (peak resident): %ld KiB\n", addedPeakKiB);
  TimeKernels();
  return 0;
}

}  // namespace
}  // namespace velmaris::bench

int main(int argc, char** argv) {
  try {
    // Catching here makes sure the stack is unwound, so an exception leaving Main still runs the
    // ScratchFolder's destructor. Status 1 is kept for a wrong count.
    return velmaris::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "velmaris_bench: " << error.what() << "\n";
    return 2;
  }
}
