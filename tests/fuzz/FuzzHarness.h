#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/SampleDataObserver.h"
#include "diagnosis/Finding.h"
#include "input/DataLayout.h"
#include "run/modAnalysis.h"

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
std::string CheckRun(const std::string& report, const AnalysisPair& state, const AnalysisResult& result,
                     int messagesShown, std::int64_t shorterLength);

// What a chunk reading must satisfy whatever the file held. Returns an empty text when it
// does, otherwise what is wrong.
std::string CheckLayout(const DataLayout& layout, std::uint64_t fileLength);

// A run that reads as the command line may, any format: bounds from the layouts.
std::string CheckLayoutRun(const std::string& report, const AnalysisResult& result);

// The runs of differing frames kept by a comparison: in frame order, agreeing with the counts.
std::string CheckRuns(const ComparisonResult& comparison);

// The diagnosis of an analysis run that asked for it: there for a pair that differs only, its findings
// possible for the format.
std::string CheckDiagnosis(const AnalysisResult& result, const std::optional<std::vector<Finding>>& diagnosis);

// What an analysis run's observer saw of each file (the bytes handed to it and the End calls), held
// against the file's bytes: the data as the file's reading places them, whole, or
// nothing at all where the analysis run stopped before the formats or the file has no data chunk. A
// decoded file's bytes are its samples; one `cutShort` (a decoding that failed) sees no End.
struct Observed {
  PerFile<std::vector<std::uint8_t>> seen;
  PerFile<int> ends;
};
std::string CheckObserved(const AnalysisResult& result, const Observed& observed,
                          const PerFile<std::vector<std::uint8_t>>& files, const PerFile<bool>& cutShort = {});

// An observer of the sample data that keeps what it saw.
class Recorder : public SampleDataObserver {
 public:
  void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) override {
    observed.seen(fileNumber).insert(observed.seen(fileNumber).end(), bytes, bytes + size);
  }
  void End(int fileNumber) override { ++observed.ends(fileNumber); }
  Observed observed;
};

}  // namespace velmaris::fuzz
