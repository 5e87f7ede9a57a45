/*
 * Builds the text pieces that describe the formats of a pair or of one file. Each function is
 * pure: it takes layouts, formats or plain numbers and returns a string, leaving the joining into
 * report lines to the caller. Integers go through IntToText and times through the patterns of
 * FormatValue.
 */
#include "report/FormatLines.h"

#include <cmath>

#include "input/Forms.h"
#include "report/ReportText.h"

namespace velmaris {

std::string CanonicalChannelText(std::int16_t channels) {
  return IntToText(channels) + (channels == 1 ? " (Mono)" : " (Stereo)");
}

std::string ChannelText(int channels) {
  if (channels == 1) return "1 (Mono)";
  if (channels == 2) return "2 (Stereo)";
  return IntToText(channels);
}

std::string ResolutionText(const SampleFormat& a, const SampleFormat& b) {
  const bool floatA = a.type == SampleType::Float;
  const bool floatB = b.type == SampleType::Float;
  // The word "float" is written once when both sides agree; a 16-bit integer file beside a 32-bit
  // float one reads "16 bit / 32 bit float".
  if (floatA == floatB) {
    return IntToText(a.containerBits) + " / " + IntToText(b.containerBits) + " bit" + (floatA ? " float" : "");
  }
  return IntToText(a.containerBits) + (floatA ? " bit float" : " bit") + " / " + IntToText(b.containerBits) +
         (floatB ? " bit float" : " bit");
}

std::string SampleDataText(const DataLayout& a, const DataLayout& b) {
  const auto part = [](const DataLayout& l) {
    if (l.reading == LayoutReading::Decoded) return std::string("-");
    return IntToText(static_cast<std::int64_t>(l.dataOffset)) + " + " +
           IntToText(static_cast<std::int64_t>(l.dataBytes));
  };
  return part(a) + " / " + part(b) + " bytes";
}

std::string ContainerText(const DataLayout& layout) {
  const FormRow* form = FormOf(layout.container);
  return form ? std::string(form->reportName) : "-";
}

std::string TimeText(double seconds, const std::string& separator) {
  // A damaged header can make a time negative. Whole minutes below it would show -150 s as
  // "-03:30.00", which reads as -210 s; the sign goes in front of the magnitude instead, and
  // not at all where the magnitude shows as zero.
  if (seconds < 0) {
    // The recursion is one level deep, as the negated value is positive. -0.001 gives "00:00.00",
    // which has no digit from 1 to 9, so no sign is added.
    const std::string magnitude = TimeText(-seconds, separator);
    return magnitude.find_first_of("123456789") == std::string::npos ? magnitude : "-" + magnitude;
  }
  // 125.5 s splits into 2 minutes and 5.5 s, shown as "02:" and "05.50"; the colon comes from the
  // minutes pattern.
  const double minutes = std::floor(seconds / 60);
  return FormatValue(minutes, Pattern::Minutes, separator) +
         FormatValue(seconds - minutes * 60, Pattern::Seconds, separator);
}

std::string FormatDescription(const DataLayout& layout) {
  if (!layout.formatUsable) {
    // Faults that do not block the comparison are passed over; the first blocking one explains the
    // refusal.
    for (const LayoutFault& fault : layout.faults) {
      if (fault.blocksComparison) return fault.text + ": " + fault.value;
    }
    return "unknown format";
  }
  const SampleFormat& f = layout.format;
  std::string text = IntToText(f.containerBits) + "-bit ";
  switch (f.type) {
    case SampleType::Int: text += "integer"; break;
    case SampleType::UInt8: text += "unsigned"; break;
    case SampleType::Float: text += "float"; break;
  }
  // Valid bits are named only when they differ from the container: 24 in 32 gives "32-bit integer
  // (24 valid bits)".
  if (f.validBits != f.containerBits) text.append(" (").append(IntToText(f.validBits)).append(" valid bits)");
  if (f.channels == 1) {
    text.append(" mono");
  } else if (f.channels == 2) {
    text.append(" stereo");
  } else {
    text.append(" ").append(IntToText(f.channels)).append(" channels");
  }
  text.append(" ").append(IntToText(f.sampleRate)).append(" Hz");
  return text;
}

}  // namespace velmaris
