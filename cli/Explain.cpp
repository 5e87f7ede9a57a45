/*
 * Puts the findings of a pair's diagnosis into English for the user. ExplainLines tells a missing
 * diagnosis from an empty one, then has Sentence word each finding and adds its share as a
 * percentage. The small helpers above them format signs, decimals and channel lists.
 */
#include "Explain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

std::string Signed(std::int64_t value) {
  // Only a plus is added, since a negative number brings its own minus: 42 gives "+42", -42 gives
  // "-42" and 0 stays "0".
  std::string text = value > 0 ? "+" : "";
  return text.append(IntToText(value));
}

// The shortest text that reads back as the value, with its sign.
std::string Signed(double value) {
  std::string result = value > 0 ? "+" : "";
  return result.append(ShortestText(value));
}

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "1", "1 and 2", "1, 2 and 3".
std::string ChannelList(const std::vector<int>& channels) {
  std::string text;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (i > 0) text += i + 1 == channels.size() ? " and " : ", ";
    text += IntToText(channels[i]);
  }
  return text;
}

std::string Sentence(const Finding& f, int containerBits) {
  // Without a default case, compiler warnings can point out a ChangeKind that has no sentence yet.
  switch (f.kind) {
    case ChangeKind::Offset:
      // The direction is in the word, so the count drops its sign: -480 reads "480 frames earlier
      // (offset -480 frames)".
      return "the copy matches the master " + IntToText(std::llabs(f.offsetFrames)) + " frames " +
             (f.offsetFrames > 0 ? "later" : "earlier") + " (offset " + Signed(f.offsetFrames) + " frames)";
    case ChangeKind::ChannelsSwapped: return "channels " + ChannelList(f.channels) + " are swapped";
    case ChangeKind::PolarityInverted:
      return std::string("the polarity of channel") + (f.channels.size() > 1 ? "s " : " ") +
             ChannelList(f.channels) + " is inverted";
    case ChangeKind::Gain:
      return "the level differs by " + (f.gainDb > 0 ? "+" : std::string()) + Fixed(f.gainDb, 2) + " dB";
    // The shortest exact text keeps small constants visible: 0.001 would read 0.00 at two
    // decimals.
    case ChangeKind::DcOffset: return "a constant of " + Signed(f.dcValue) + " is added to every sample";
    case ChangeKind::BitsReduced:
      return "only " + IntToText(f.bits) + " of the " + IntToText(containerBits) +
             " bits remain, the low bits cleared or rounded";
    case ChangeKind::ByteSwapped: return "the bytes of each sample are reversed";
    case ChangeKind::LsbOnly: return "every remaining difference is at most one step";
    case ChangeKind::Truncated:
      return "the copy ends " + IntToText(f.missingFrames) + " frames early and is equal up to its end";
  }
  return {};
}

}  // namespace

std::vector<std::string> ExplainLines(const PairOutcome& outcome) {
  // No diagnosis yields no lines, while one that found nothing still yields a line saying so.
  if (!outcome.diagnosis) return {};
  if (outcome.diagnosis->empty()) return {"Diagnosis: no systematic change explains the differences"};
  const int containerBits = outcome.result.files(1).layout.format.containerBits;
  std::vector<std::string> lines;
  for (const Finding& finding : *outcome.diagnosis) {
    // share is a fraction, so 0.9987 prints as 99.87%.
    lines.push_back("Diagnosis: " + Sentence(finding, containerBits) + " (share " + Fixed(100 * finding.share, 2) +
                    "%)");
  }
  return lines;
}

}  // namespace velmaris::cli
