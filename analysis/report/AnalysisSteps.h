#pragma once

// The steps of an analysis run, in the order AnalyseFiles takes them.

#include <optional>

#include "compare/CompareData.h"
#include "report/AnalysisRun.h"

namespace velmaris {

// Opens and reads both headers, checks them and writes the format lines. False when a file
// could not be opened, read or measured; the report then says so.
bool ReadHeaders(AnalysisRun& analysis);

// File n, whose header was read, where it is no RIFF form and a container reader is plugged in:
// from then on the file reads as the frames the reader decodes, or, where the reader refuses
// it, the refusal stands in analysis.decoded as a fault.
void OpenContainer(AnalysisRun& analysis, int n);
// `file` opened on file n as the run reads it: decoded where the run decodes it.
bool OpenAgain(AnalysisRun& analysis, int n, WavFile& file);
// A RIFX file's samples are stored big-endian: from now on `file` serves them little-endian.
void ServeLittleEndian(const DataLayout& layout, WavFile& file);

// What the comparison is to read: both files at their first byte of samples.
struct ComparedPair {
  SampleFormat format;
  PerFile<CompareInput> input;
};

// Whether the pair goes ahead, asking where the window asks; nothing where it does not. The pair
// goes ahead only when both headers were read in this run: the per-file values of an earlier
// run say nothing about files that were not opened.
std::optional<ComparedPair> DecideComparison(AnalysisRun& analysis, bool headersRead);

// Compares the pair from where the alignment starts each file; then what no pass read, the
// verdict, where asked the offset that would make a pair that mostly differs equal, and the
// watcher's finish.
void ComparePair(AnalysisRun& analysis, const ComparedPair& compared);

// The observer sees every byte of each file's sample data whether the pair was compared or
// not: a checksum of an archived file is worth having also where its copy is of another format.
void FeedObserver(AnalysisRun& analysis);

}  // namespace velmaris
