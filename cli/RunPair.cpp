/*
 * Runs the comparison of one master and copy and turns what it finds into a verdict, a report,
 * problems, notes and an exit status. RunPair lets AnalyseWithPlugIns attach the requested
 * hashers, watchers and metadata reader to the analysis and collect their results in a
 * PairOutcome. The steps after it build on each other: ApplyTolerance may change the verdict,
 * Problems explains the verdict that results, and the MD5 problems are appended last. The
 * functions that make lines and exit statuses only read a finished PairOutcome, so they can be
 * called in any order afterwards.
 */
#include "RunPair.h"

#include <algorithm>
#include <memory>

#include "NameText.h"
#include "SampleDataHasher.h"
#include "SampleDataObservers.h"
#include "TerminalHost.h"
#include "compare/DifferenceWatchers.h"
#include "diagnosis/DiagnosisWatcher.h"
#include "input/forms/LosslessReaders.h"
#include "input/riff/ChunkLayout.h"
#include "metadata/PairMetadata.h"
#include "report/FormatLines.h"
#include "report/ReportText.h"
#include "run/modAnalysis.h"

namespace velmaris::cli {

namespace {

// "master.wav and copy.wav": the pair as a problem or a note names it.
std::string PairNames(const AnalysisResult& r) {
  return EscapedName(r.files(1).path) + " and " + EscapedName(r.files(2).path);
}

// True where at least one file's layout was read in another way than the canonical one; Problems
// then describes the formats in words instead of listing channels, bits and rate.
bool ChunksRead(const AnalysisResult& r) {
  return r.files(1).layout.reading != LayoutReading::Canonical ||
         r.files(2).layout.reading != LayoutReading::Canonical;
}

// Why a file holds no samples to compare ("lossy: MP3", "not PCM: IMA ADPCM"); empty for any other.
std::string Refusal(const FileFacts& f) {
  // A usable format is no reason to refuse, whatever faults the layout lists; the empty text tells
  // Problems to look for another reason.
  if (f.layout.formatUsable) return {};
  if (f.layout.reading == LayoutReading::Decoded) return FormatDescription(f.layout);
  // The first fault of these two kinds decides; other faults are passed over and do not count as a
  // refusal.
  for (const LayoutFault& fault : f.layout.faults) {
    if (fault.name == layout_fault::kNotPcm || fault.name == layout_fault::kLossy)
      return fault.text + ": " + fault.value;
  }
  return {};
}

// How much of file n's sample data no pass read, and why.
std::string UnreadText(const AnalysisResult& r, int n) {
  const FileFacts& f = r.files(n);
  const std::string count = IntToText(static_cast<std::int64_t>(r.comparison->unreadBytes(n)));
  if (f.layout.reading == LayoutReading::Canonical) {
    // The cast shows the header field as an unsigned 32-bit number, so a field that holds -1 is
    // printed as 4294967295.
    const auto declared = static_cast<std::uint32_t>(f.header.DataSize);
    return count + " bytes of sample data not compared (the header's data size declares " + IntToText(declared) +
           " bytes)";
  }
  // Here the amount is given in frames, since the limit that was passed is the stream's declared
  // frame count; the other cases give bytes.
  if (r.comparison->framesBehindDeclared(n) > 0) {
    return IntToText(static_cast<std::int64_t>(r.comparison->framesBehindDeclared(n))) +
           " frames not compared (behind the " + IntToText(f.layout.frames) + " the stream declares)";
  }
  if (f.layout.unparsedTailBytes > 0) {
    return count + " bytes not compared (" + IntToText(static_cast<std::int64_t>(f.layout.unparsedTailBytes)) +
           " bytes behind the data chunk belong to no chunk)";
  }
  return count + " bytes of sample data not compared (the file ended before its data)";
}

// Collects the concrete causes first: a file's own problem, read errors, then unread data. Only if
// none was found and the pair was not compared does the chain at the end add one line about the
// pair. The verdict passed in is the one after ApplyTolerance, not the one in r.
std::vector<std::string> Problems(const AnalysisResult& r, Verdict verdict) {
  std::vector<std::string> problems;
  for (int n = 1; n <= 2; ++n) {
    const FileFacts& f = r.files(n);
    if (!f.problem.empty()) {
      // A file's own problem hides the note that it is empty, so a file gets one line here at
      // most. A length that is not known is not taken for an empty file.
      problems.push_back(EscapedName(f.path) + ": " + f.problem);
    } else if (f.length && *f.length <= 0) {
      problems.push_back(EscapedName(f.path) + ": the file is empty");
    }
  }
  if (r.comparison) {
    for (int n = 1; n <= 2; ++n) {
      if (!r.comparison->readError(n).empty())
        problems.push_back(
            EscapedName(r.files(n).path) +
            (r.comparison->readErrorKind(n) == "decoding" ? ": decoding failed: " : ": read failed: ") +
            r.comparison->readError(n));
    }
  }
  // A read that failed says why the rest went unread; the lines on unread data are for files read
  // to their end.
  const bool readFailed =
      r.comparison && (!r.comparison->readError(1).empty() || !r.comparison->readError(2).empty());
  // Under any other verdict the unread bytes get no line here, though ApplyTolerance still takes
  // them into account.
  if (verdict == Verdict::NotCompared && r.comparison && !readFailed) {
    for (int n = 1; n <= 2; ++n) {
      if (r.comparison->unreadData(n)) problems.push_back(EscapedName(r.files(n).path) + ": " + UnreadText(r, n));
    }
  }
  // A pair that was compared needs no reason, and a cause already listed makes the general line
  // below superfluous.
  if (verdict != Verdict::NotCompared || !problems.empty()) return problems;

  const FileFacts& a = r.files(1);
  const FileFacts& b = r.files(2);
  const FormatValues va = FormatValuesOf(a);
  const FormatValues vb = FormatValuesOf(b);
  // The order of the branches matters: each later one assumes the earlier reasons do not hold, and
  // the last one catches what none of them explains.
  if (r.cancelled) {
    problems.push_back(PairNames(r) + ": the frame counts differ (" + IntToText(va.sampleFrames) + " / " +
                       IntToText(vb.sampleFrames) + "), not compared");
  } else if (!r.comparable && a.opened && b.opened && !(Refusal(a) + Refusal(b)).empty()) {
    // One reason names both files where it is the same for both.
    const std::string first = Refusal(a);
    // The same reason twice is shown once: two files with "lossy: MP3" give "(lossy: MP3)". Where
    // only one file is refused, its reason stands alone, and two different reasons are joined by "
    // / ".
    const std::string second = Refusal(b) == first ? "" : Refusal(b);
    const std::string both = first.empty() || second.empty() ? "" : " / ";
    problems.push_back(PairNames(r) + ": not comparable (" + first + both + second + ")");
  } else if (!r.comparable && a.opened && b.opened && ChunksRead(r)) {
    problems.push_back(PairNames(r) + ": not comparable (" + FormatDescription(a.layout) + " / " +
                       FormatDescription(b.layout) + ")");
  } else if (!r.comparable && a.opened && b.opened) {
    // Reached only where both layouts are canonical and neither file is refused, so the plain
    // numbers of the two headers show the difference.
    problems.push_back(PairNames(r) + ": not comparable (" + IntToText(va.channels) + " / " +
                       IntToText(vb.channels) + " channels, " + IntToText(va.bitsPerSample) + " / " +
                       IntToText(vb.bitsPerSample) + " bit, " + IntToText(va.sampleRate) + " / " +
                       IntToText(vb.sampleRate) + " Hz); only 16-bit stereo at one sample frequency is compared");
  } else if (r.comparison && r.comparison->samplesCompared == 0) {
    problems.push_back(PairNames(r) + ": no frame could be compared");
  } else {
    problems.push_back(PairNames(r) + ": not compared");
  }
  return problems;
}

// "16-bit master", "32-bit float copy": a file's format as a comparison by value names it.
std::string ValueFormatText(const SampleFormat& format, const char* role) {
  // Floating-point formats are named by their container, integer ones by the bits that count: 24
  // valid bits in a 32-bit container give "24-bit master".
  if (format.type == SampleType::Float) return IntToText(format.containerBits) + "-bit float " + role;
  return IntToText(format.validBits) + "-bit " + role;
}

// Notes accompany the result and change neither the verdict nor the exit status. Without a
// comparison there are none, even if the alignment holds something.
std::vector<std::string> AlignmentNotes(const AnalysisResult& r, const AnalysisOptions& options) {
  std::vector<std::string> notes;
  if (!r.comparison) return notes;
  if (r.comparedByValue) {
    notes.push_back("compared by value: " + ValueFormatText(r.files(1).layout.format, "master") + ", " +
                    ValueFormatText(r.files(2).layout.format, "copy"));
  }
  const ComparisonResult& c = *r.comparison;
  if (r.alignment.found == false) {
    notes.push_back(PairNames(r) + ": no offset within " + ShortestText(options.searchSeconds) +
                    " seconds makes the copy match the master; aligned at the first non-zero frames");
  }
  if (r.alignment.suggestedOffset) {
    notes.push_back(PairNames(r) + ": where they overlap, the copy equals the master at an offset of " +
                    IntToText(*r.alignment.suggestedOffset) +
                    " frames (copy frame = master frame + offset); --align search compares them so");
  }
  for (int n = 1; n <= 2; ++n) {
    // Each file is checked by itself, so a pair can get two of these notes.
    if (c.unmatchedLeading(n) == 0) continue;
    notes.push_back(EscapedName(r.files(n).path) + ": " + IntToText(c.unmatchedLeading(n)) +
                    " non-silent samples in front of its start frame " + IntToText(c.startFrame(n)) +
                    ", matched by nothing");
  }
  return notes;
}

// A BWF MD5 chunk holds the digest of the data chunk's payload (one of another size is no
// digest); a FLAC stream's own MD5 is the digest flac keeps of its samples, a WavPack stream's
// that of the samples as a WAV file holds them, which the decoded data are.
std::optional<bool> EmbeddedMatches(const FileFacts& f, const std::optional<Md5Digest>& dataDigest,
                                    const std::optional<Md5Digest>& flacDigest) {
  // A stream's own MD5 takes precedence over an MD5 chunk where a file has both.
  const bool stream = !f.layout.streamMd5.empty();
  const std::vector<std::uint8_t>& stored = stream ? f.layout.streamMd5 : f.layout.md5Chunk;
  const bool flacForm = stream && f.layout.streamMd5Form == StreamMd5Form::FlacValues;
  const std::optional<Md5Digest>& digest = flacForm ? flacDigest : dataDigest;
  // No value means that nothing could be checked: no stored digest, none computed, or a stored one
  // of another length. The equal length is also what lets std::equal walk both ranges to the end.
  if ((!stream && !f.layout.hasMd5Chunk) || !digest || stored.size() != digest->size()) return std::nullopt;
  return std::equal(stored.begin(), stored.end(), digest->begin());
}

// A pair that differs passes where every limit holds, and only where nothing was left unread and
// no header fault was found: a tolerance never passes what was not checked.
void ApplyTolerance(const ToleranceLimits& limits, PairOutcome& outcome) {
  const auto& comparison = outcome.result.comparison;
  // The limits are measured against the residual's figures, which AnalyseWithPlugIns fills only
  // where settings.residual is set; without them the verdict stays and outcome.tolerance remains
  // unset.
  if (!limits.Any() || !comparison || !outcome.residual) return;
  // Kept in the outcome also where the verdict does not change, for example for an identical pair
  // or one with unread data.
  outcome.tolerance = CheckTolerance(limits, *outcome.residual, comparison->floatSamples);
  const bool allRead = !comparison->unreadData(1) && !comparison->unreadData(2);
  if (outcome.verdict == Verdict::Different && outcome.tolerance->held && allRead &&
      outcome.result.headerErrors.empty()) {
    outcome.verdict = Verdict::WithinTolerance;
  }
}

// The digests of both files' sample data, and whether each matches the MD5 its file holds.
void TakeDigests(SampleDataHasher& hasher, PairOutcome& outcome) {
  // Finish ends the hashing, so this runs after the analysis. The result has to be in the outcome
  // by then too, because the check below takes the stored digests from its files.
  const PerFile<SampleDataHasher::Digests> digests = hasher.Finish();
  for (int n : {1, 2}) {
    outcome.audioMd5(n) = digests(n).data;
    outcome.flacMd5(n) = digests(n).flac;
  }
  for (int n : {1, 2}) {
    outcome.embeddedMd5Matches(n) =
        EmbeddedMatches(outcome.result.files(n), outcome.audioMd5(n), outcome.flacMd5(n));
  }
}

// Runs the analysis with what the settings plug in (the hasher where the MD5 is asked for, the
// residual's levels, the diagnosis where it is asked for, the readers of the other forms) and
// takes what each found into the outcome.
void AnalyseWithPlugIns(AnalysisPair& pair, TerminalHost& host, const PairSettings& settings,
                        PairOutcome& outcome) {
  // plugIns holds plain pointers to the objects declared below, so they have to live until
  // AnalyseFiles returns.
  AnalysisPlugIns plugIns;
  plugIns.shownName = &EscapedName;
  std::unique_ptr<SampleDataHasher> hasher;
  if (settings.md5) {
    hasher = SampleDataHasher::Create(settings.md5OnThreads);
    // A hasher that cannot be created does not stop the run; Md5Problems reports it and the
    // comparison goes on without digests.
    outcome.md5Unavailable = !hasher;
  }
  std::optional<PairDigests> digests;
  if (!settings.digests.empty()) {
    PerFile<std::string> paths;
    for (int n : {1, 2}) paths(n) = pair.FileNames(n);
    digests.emplace(settings.digests, paths, settings.read, settings.digestsOnThreads);
  }
  SampleDataObservers observers;
  observers.Add(hasher.get());
  if (digests) observers.Add(&*digests);
  // The observer is left unset where neither the MD5 nor other digests are wanted.
  if (!observers.Empty()) plugIns.observer = &observers;
  // The residual's levels where they are shown, then the diagnosis.
  ResidualLevels residual;
  DiagnosisWatcher diagnosis;
  DifferenceWatchers watchers;
  if (settings.residual) watchers.Add(&residual);
  if (settings.diagnosis) watchers.Add(&diagnosis);
  // The extra watchers belong to the caller and have to outlive this call; a PlotSlices can be
  // passed this way, as it is a DifferenceWatcher.
  for (DifferenceWatcher* watcher : settings.extraWatchers) watchers.Add(watcher);
  plugIns.watcher = &watchers;
  // Built at the first call and shared by all later pairs.
  static const forms::LosslessReaders kReaders;
  plugIns.containers = &kReaders;
  metadata::PairMetadata metadata;
  if (settings.metadata) plugIns.metadata = &metadata;
  // This assignment replaces the whole result, so what depends on the files or the comparison is
  // taken from it only afterwards.
  outcome.result = AnalyseFiles(pair, host, settings.options, plugIns, FileAccess{settings.read});
  if (settings.metadata) {
    outcome.metadata = metadata.Compared(outcome.result.files(1).opened, outcome.result.files(2).opened);
  }
  outcome.diagnosis = diagnosis.Findings();
  if (settings.residual && outcome.result.comparison) {
    // Settle comes before Figures and needs the finished comparison; without one, outcome.residual
    // stays unset and ResidualLines returns nothing.
    residual.Settle(*outcome.result.comparison);
    outcome.residual = residual.Figures();
  }
  if (hasher) TakeDigests(*hasher, outcome);
  if (digests) {
    const PerFile<FileDigests> found = digests->Finish();
    for (int n : {1, 2}) outcome.digests(n) = found(n);
  }
}

std::vector<std::string> Md5Problems(const PairOutcome& outcome) {
  std::vector<std::string> problems;
  if (outcome.md5Unavailable) problems.emplace_back("MD5 not available");
  for (int n : {1, 2}) {
    // Only a check that was made and failed counts; an empty value, where nothing could be
    // checked, does not equal false.
    if (outcome.embeddedMd5Matches(n) == false) {
      const bool stream = !outcome.result.files(n).layout.streamMd5.empty();
      problems.push_back(EscapedName(outcome.result.files(n).path) +
                         (stream ? ": the MD5 it holds does not match its samples"
                                 : ": its MD5 chunk does not match its sample data"));
    }
  }
  return problems;
}

}  // namespace

std::vector<std::string> ResidualLines(const PairOutcome& outcome) {
  std::vector<std::string> lines;
  if (!outcome.residual) return lines;
  const ResidualFigures& figures = *outcome.residual;
  const auto line = [&](const std::string& what, const ResidualLevel& level, bool nullDepth) {
    std::string text = "Residual of " + what + ": ";
    // These two cases have to come first: the decibel values below are used without a test for
    // their presence, and silence has no finite level in decibels.
    if (level.nonFinite) return text + "not a number";
    if (level.Silent()) return text + (nullDepth ? "exact null" : "silence");
    text += "peak " + Decibels(*level.PeakDbfs(figures.fullScale)) + " dBFS, RMS " +
            Decibels(*level.RmsDbfs(figures.fullScale)) + " dBFS";
    if (nullDepth && level.NullDepthDb()) text += ", null depth " + Decibels(*level.NullDepthDb()) + " dB";
    return text;
  };
  for (std::size_t channel = 0; channel < figures.channels.size(); ++channel) {
    lines.push_back(line("channel " + std::to_string(channel + 1), figures.channels[channel], true));
  }
  lines.push_back(line("all channels", figures.all, true));
  // The overhang and the lead-in are measured against silence, so they get no null depth, and a
  // level of zero there reads "silence" instead of "exact null".
  if (figures.overhang) lines.push_back(line("the overhang", *figures.overhang, false));
  if (figures.leadIn) lines.push_back(line("the lead-in", *figures.leadIn, false));
  return lines;
}

std::vector<std::string> Md5Lines(const PairOutcome& outcome) {
  std::vector<std::string> lines;
  for (int n : {1, 2}) {
    // The two digests are tested separately, so a file can get both lines, one or none.
    const std::optional<Md5Digest>& digest = outcome.audioMd5(n);
    if (digest) {
      lines.push_back("MD5 of the sample data of File " + IntToText(n) + ": " +
                      HexText(digest->data(), digest->size()));
    }
    if (const std::optional<Md5Digest>& flac = outcome.flacMd5(n)) {
      lines.push_back("FLAC MD5 of File " + IntToText(n) + ": " + HexText(flac->data(), flac->size()));
    }
  }
  return lines;
}

std::vector<std::string> DigestLines(const PairOutcome& outcome) {
  std::vector<std::string> lines;
  for (int n : {1, 2}) {
    // A file without digests is left out, and the other one still gets its lines.
    if (!outcome.digests(n)) continue;
    for (const auto& [algorithm, hex] : outcome.digests(n)->audio) {
      lines.push_back("Audio " + std::string(DigestTitle(algorithm)) + " of File " + IntToText(n) + ": " + hex);
    }
    for (const auto& [algorithm, hex] : outcome.digests(n)->file) {
      lines.push_back("Whole-file " + std::string(DigestTitle(algorithm)) + " of File " + IntToText(n) + ": " +
                      hex);
    }
  }
  return lines;
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Identical: return "identical";
    case Verdict::Different: return "different";
    case Verdict::WithinTolerance: return "within tolerance";
    // Leaves the switch for the text behind it, which a value outside the enumeration would get as
    // well.
    case Verdict::NotCompared: break;
  }
  return "not compared";
}

// 0 is a pass, 1 a difference and 2 a pair without a result; a pair within its tolerance counts as
// a pass.
int ExitStatus(Verdict verdict) {
  switch (verdict) {
    case Verdict::Identical:
    case Verdict::WithinTolerance: return 0;
    case Verdict::Different: return 1;
    case Verdict::NotCompared: break;
  }
  return 2;
}

int PairExitStatus(const PairOutcome& outcome, const PairSettings& settings) {
  const int status = ExitStatus(outcome.verdict);
  // Strict metadata can only turn a pass into a failure: a status of 1 or 2 from the samples is
  // returned as it is.
  if (status != 0 || !settings.metadataStrict) return status;
  // Strict asks for the metadata checked: where a file's was not read, the check was not made.
  if (outcome.MetadataNotCompared()) return 2;
  return outcome.MetadataDiffers() ? 1 : 0;
}

PairOutcome RunPair(const std::string& master, const std::string& copy, const PairSettings& settings,
                    std::FILE* reportOut, std::FILE* messageOut, const std::string& messagePrefix) {
  AnalysisPair pair;
  // Set before the host's settings are filled, since lineEnd takes its value from here.
  pair.NewLine = "\n";  // the terminal's: the report's lines are the window's, ended with LF
  pair.FileNames(1) = master;
  pair.FileNames(2) = copy;

  TerminalHost::Settings hostSettings;
  hostSettings.terminal = settings.terminal;
  hostSettings.messagePrefix = messagePrefix;
  hostSettings.reportOut = reportOut;
  hostSettings.messageOut = messageOut;
  hostSettings.lineEnd = pair.NewLine;
  TerminalHost host(hostSettings);

  PairOutcome outcome;
  AnalyseWithPlugIns(pair, host, settings, outcome);
  // Flushed before the report's text and the messages are taken from the host.
  host.FlushReport();
  // The record names the files as the analysis run saw them, also where it stopped before them.
  for (int n = 1; n <= 2; ++n) {
    // Done before Problems, AlignmentNotes and Md5Problems, which name the files by this path.
    if (outcome.result.files(n).path.empty()) outcome.result.files(n).path = pair.FileNames(n);
  }
  outcome.report = host.ReportText();
  outcome.messages = host.MessageLines();
  // outcome.verdict starts as the analysis's own and may become WithinTolerance in the next step,
  // while outcome.result.verdict keeps the original value.
  outcome.verdict = outcome.result.verdict;
  ApplyTolerance(settings.tolerance, outcome);
  outcome.problems = Problems(outcome.result, outcome.verdict);
  outcome.notes = AlignmentNotes(outcome.result, settings.options);
  // Appended only after Problems has returned, so an MD5 line does not suppress the reason why a
  // pair was not compared. A mismatch is listed but leaves the verdict as it is.
  for (std::string& line : Md5Problems(outcome)) outcome.problems.push_back(std::move(line));
  return outcome;
}

}  // namespace velmaris::cli
