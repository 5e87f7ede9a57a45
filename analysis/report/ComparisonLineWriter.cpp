/*
 * Writes the report lines of one comparison as it proceeds: where each file starts, then the
 * counts and the time taken. Each line goes through Append to the host. Started has to come before
 * Finished, which measures the elapsed time from the moment it kept.
 */
#include "report/ComparisonLineWriter.h"

#include "core/Host.h"
#include "report/DayClock.h"
#include "report/ReportText.h"

namespace velmaris {

ComparisonLineWriter::ComparisonLineWriter(Host& host, const std::string& newLine)
    : host_(host), newLine_(newLine), separator_(host.DecimalSeparator()) {}

void ComparisonLineWriter::Started() { startTime_ = host_.SecondsSinceMidnight(); }

void ComparisonLineWriter::FileStarts(int n, const ComparisonResult& result, const SampleFormat& format) {
  // With a given start the line names a frame; otherwise it tells how many leading zero frames
  // were found.
  if (!result.firstNonZero) {
    Append("File " + IntToText(n) + " starts at frame " + IntToText(result.startFrame(n)));
    return;
  }
  Append("File " + IntToText(n) + " starts with " + IntToText(result.leadingZeroFrames(n)) + " " +
         FrameWord(format) + " of zero samples");
}

float ComparisonLineWriter::Finished(const ComparisonResult& result) {
  // A read error does not end the report: the counts reached still follow it.
  for (int n = 1; n <= 2; ++n) {
    if (!result.readError(n).empty()) {
      Append("Error in File " + IntToText(n) + " (" + result.readErrorKind(n) + "): " + result.readError(n));
    }
  }
  Append(IntToText(result.samplesCompared) + " samples compared.");
  // Without a ratio the line says so in words instead of printing a number.
  const std::string ratio = result.mismatchRatio ? FormatValue(*result.mismatchRatio, Pattern::Percent, separator_)
                                                 : std::string("ratio undefined");
  Append(IntToText(result.mismatches) + " of them are not identical (" + ratio + ")!");
  Append("Longer files contains " + IntToText(result.trailingNonZero) + " out of " +
         IntToText(result.trailingSamples) + " Non-Zero-Samples at end!");

  const float elapsed = ElapsedSeconds(startTime_, host_.SecondsSinceMidnight());
  Append("Calculation time = " + FormatValue(elapsed, Pattern::ElapsedTime, separator_) + " sec.");
  // The caller gets the same value the line shows, before formatting.
  return elapsed;
}

void ComparisonLineWriter::Append(const std::string& piece) { AppendLine(host_, newLine_, piece); }

std::string FrameWord(const SampleFormat& format) { return format.channels == 2 ? "pairs" : "frames"; }

}  // namespace velmaris
