#pragma once

// The fuzz targets, one per stage of the analysis. Each takes one input from memory and returns
// an empty text when every invariant held, otherwise the first fault found. The files of an
// input are held in memory (input/FileLayer.h's MemoryFiles): no target touches the disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Seeds.h"

namespace velmaris::fuzz {

// The input is one file: its chunks walked twice through one open file, once read in whole
// pieces and once in short ones; both layout records alike and possible.
std::string FuzzChunkWalk(const std::uint8_t* data, std::size_t size);

// The input is a pair (Split): the window's analysis run twice in one AnalysisPair, answering the
// frame-count question first with Cancel, then with OK and the runs kept, in short pieces.
std::string FuzzWindow(const std::uint8_t* data, std::size_t size);

// The first byte chooses the command line's options (OptionsByte), the rest is a pair: one
// analysis run with them, an observer of the sample data where chosen.
std::string FuzzCli(const std::uint8_t* data, std::size_t size);

// As FuzzCli with the diagnosis watching: its findings possible for the pair.
std::string FuzzDiagnosis(const std::uint8_t* data, std::size_t size);

// As FuzzCli, a WAV master with a FLAC, Ogg FLAC or WavPack copy (or the other way round): each
// file a reader takes decoded alone first, in long and short reads and behind a seek, alike.
std::string FuzzContainers(const std::uint8_t* data, std::size_t size);

// The options byte: layout (value % 3: canonical, chunks, auto), alignment (/ 3 % 3:
// first-nonzero, none, search), then one bit each for the runs, the offset suggestion and the
// observer, and the search's reach (/ 72 % 3: 10 s, 0.01 s, none).
struct CliChoice {
  unsigned layout = 0;
  unsigned align = 0;
  bool runs = false;
  bool suggestOffset = false;
  bool observer = false;
  unsigned reach = 0;
};
std::uint8_t OptionsByte(const CliChoice& choice);

struct Target {
  std::string_view name;  // of the program (velmaris_fuzz_<name>) and its corpus folder
  std::string (*run)(const std::uint8_t* data, std::size_t size);
  std::vector<Seed> (*seeds)();
};
const std::vector<Target>& Targets();
const Target* FindTarget(std::string_view name);

// An input that a fuzz run found breaking an invariant, kept in the target's corpus beside its
// seeds once mended: named after the target and without an extension ("cli-rifx-observer-bytes"),
// where each seed's name ends in its form (".pair", ".wav").
bool IsKeptFind(const Target& target, std::string_view fileName);

}  // namespace velmaris::fuzz
