/*
 * Turns failed header checks and layout faults into one kind of record, HeaderError, and writes
 * such records as report lines. Both sources shape their text as " (...): ", so AppendErrorLines
 * can join file number, text and value without knowing where an error came from. The three tables
 * of texts, names and values are parallel, and their order must match that of the failed flags.
 */
#include "report/HeaderLines.h"

#include <array>

#include "report/ReportText.h"

namespace velmaris {

namespace {

// clang-format off
constexpr std::array<const char*, kHeaderCheckCount> kCheckTexts = {
    " (RIFF missing): ",     " (file length): ",      " (WAVEfmt_ missing): ",
    " (Value not 16): ",     " (Value not 0): ",      " (Number of channels): ",
    " (Bit resolution): ",   " (Block alignment): ",  " (data missing): ",
};
// clang-format on

// clang-format off
constexpr std::array<const char*, kHeaderCheckCount> kCheckNames = {
    "riff_missing",   "file_length",    "wavefmt_missing",
    "fmt_size",       "format_tag",     "channel_count",
    "bit_resolution", "block_alignment", "data_missing",
};
// clang-format on

}  // namespace

std::vector<HeaderError> HeaderErrorsOf(int n, const WaveHeader& header, std::int64_t fileLength,
                                        const HeaderCheckResult& checked) {
  // clang-format off
  const std::array<std::string, kHeaderCheckCount> values = {
      HeaderFieldText(header.RiffId),        IntToText(SizeField(header.RiffSize, fileLength)),
      HeaderFieldText(header.WaveFmtId),     IntToText(header.FmtSize),
      IntToText(header.FormatTag),           IntToText(header.ChannelCount),
      IntToText(header.SampleBits),          IntToText(header.BlockAlign),
      HeaderFieldText(header.DataId),
  };
  // clang-format on
  std::vector<HeaderError> errors;
  // Checks are numbered from 1 and the tables from 0, so check 6 reads index 5, the number of
  // channels. Values are prepared for all nine checks, but only failed ones are recorded.
  for (int check = 1; check <= kHeaderCheckCount; ++check) {
    const auto index = static_cast<std::size_t>(check - 1);
    if (checked.failed[index]) errors.push_back({n, check, kCheckNames[index], kCheckTexts[index], values[index]});
  }
  return errors;
}

std::vector<HeaderError> LayoutErrorsOf(int n, const DataLayout& layout) {
  std::vector<HeaderError> errors;
  for (const LayoutFault& fault : layout.faults) {
    // Check 0 marks a layout fault, as no numbered check stands behind it.
    errors.push_back({n, 0, fault.name, " (" + fault.text + "): ", fault.value});
  }
  return errors;
}

void AppendErrorLines(Host& host, const std::string& newLine, const std::vector<HeaderError>& errors) {
  for (const HeaderError& error : errors) {
    AppendLine(host, newLine, "Error in File " + IntToText(error.file) + error.text + error.value);
  }
}

}  // namespace velmaris
