#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "report/modAnalysis.h"
#include "wav/DataLayout.h"

namespace velmaris::fuzz {

// One fuzz input as two files: the first two bytes, little-endian, give the length of the
// master (modulo what is left); the rest of the input is the master followed by the copy.
struct SplitInput {
  std::vector<std::uint8_t> master;
  std::vector<std::uint8_t> copy;
};
SplitInput Split(const std::uint8_t* data, std::size_t size);

// The inverse: the input that Split turns into these two files.
std::vector<std::uint8_t> Join(const std::vector<std::uint8_t>& master, const std::vector<std::uint8_t>& copy);

// What a finished run must satisfy whatever the files held. Returns an empty text when it
// does, otherwise what is wrong. `shorterLength` is the smaller of the two file lengths.
std::string CheckRun(const std::string& report, const AppState& state, const AnalysisResult& result,
                     int messagesShown, std::int64_t shorterLength);

// What a chunk reading must satisfy whatever the file held. Returns an empty text when it
// does, otherwise what is wrong.
std::string CheckLayout(const DataLayout& layout, std::uint64_t fileLength);

// Reads the chunk layout of the file at `path` twice through one open file, which the first
// reading leaves anywhere, and checks both readings. Empty when all held, otherwise the fault.
std::string CheckChunkReading(const std::filesystem::path& path, std::uint64_t fileLength);

// What a run's observer saw of each file (the bytes handed to it and the End calls), held
// against the file's bytes: the data as the run's reading of the file places them, whole, or
// nothing at all where the run stopped before the formats or the file has no data chunk.
struct Observed {
  PerFile<std::vector<std::uint8_t>> seen;
  PerFile<int> ends;
};
std::string CheckObserved(const AnalysisResult& result, const Observed& observed,
                          const PerFile<std::vector<std::uint8_t>>& files);

// Writes the input's two files into `folder` and analyses the pair twice in one AppState,
// answering the frame-count question first with Cancel and then with OK, and reads the chunk
// layout of each file (CheckChunkReading). Two more runs read the pair as the command line does
// (auto, and every file by its chunks), each with an observer of the sample data
// (CheckObserved). Returns an empty text when every run kept the invariants, otherwise the
// first fault found.
std::string AnalyseInput(const std::uint8_t* data, std::size_t size, const std::filesystem::path& folder);

}  // namespace velmaris::fuzz
