#pragma once

// The comparison's lines in the report: where each file starts, and the result lines.

#include <string>

#include "compare/ComparisonLines.h"

namespace velmaris {

class Host;

class ComparisonLineWriter : public ComparisonLines {
 public:
  ComparisonLineWriter(Host& host, const std::string& newLine);

  void Started() override;
  void FileStarts(int n, const ComparisonResult& result, const SampleFormat& format) override;
  float Finished(const ComparisonResult& result) override;

 private:
  void Append(const std::string& piece);

  Host& host_;
  const std::string newLine_;
  const std::string separator_;
  float startTime_ = 0;
};

// The report's words for a frame of this format: "pairs" for stereo, "frames" otherwise.
std::string FrameWord(const SampleFormat& format);

}  // namespace velmaris
