#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FileDigests.h"
#include "Md5.h"
#include "TerminalHost.h"
#include "Tolerance.h"
#include "compare/ResidualLevels.h"
#include "core/AnalysisOptions.h"
#include "diagnosis/Finding.h"
#include "input/FileLayer.h"
#include "metadata/CompareMetadata.h"
#include "report/AnalysisResult.h"

namespace velmaris::cli {

struct PairSettings {
  TerminalSettings terminal;
  AnalysisOptions options{.layout = LayoutMode::Auto, .suggestOffset = true};
  ReadFunction read;         // the file layer's system read, where folder mode checks what it opened
  bool diagnosis = false;    // look for a systematic change where the pair differs
  bool md5 = false;          // hash each file's sample data
  bool md5OnThreads = true;  // one thread per file for it
  // --digest: the digests of each file's audio and of the whole file, in kDigestAlgorithms' order.
  std::vector<DigestAlgorithm> digests;
  bool digestsOnThreads = true;  // one thread per digest of each file
  bool metadata = false;         // read both files' metadata and compare it
  bool metadataStrict = false;   // and fail a pair whose metadata differs
  // Work out the residual's levels: they take every compared piece, an identical pair's too, so
  // only where --residual, the JSON or a limit shows them.
  bool residual = false;
  ToleranceLimits tolerance;  // where any is given, a pair that differs within them passes
  // Watchers of the comparison beside the command's own, such as the difference file.
  std::vector<DifferenceWatcher*> extraWatchers;
};

// One pair's run: what the analysis found, its report (LF line ends) and message lines, the
// verdict and the failures, each a line that names the file.
struct PairOutcome {
  AnalysisResult result;
  // With diagnosis: what explains the differences of a pair that differs; nothing for any other
  // pair. An empty list: no finding explains them.
  std::optional<std::vector<Finding>> diagnosis;
  std::string report;
  std::vector<std::string> messages;
  std::vector<std::string> problems;
  // What the alignment found beside the verdict, each a line for standard error.
  std::vector<std::string> notes;
  Verdict verdict = Verdict::NotCompared;
  // The residual's levels; nothing where no comparison ran.
  std::optional<ResidualFigures> residual;
  // Where limits were given and a comparison ran: how the pair stands against them.
  std::optional<ToleranceCheck> tolerance;
  // With md5: the digest of each file's sample data where they were read to their end, and
  // whether a BWF MD5 chunk of 16 bytes holds it (nothing where either is missing).
  bool md5Unavailable = false;  // the library gives no MD5
  PerFile<std::optional<Md5Digest>> audioMd5;
  PerFile<std::optional<Md5Digest>> flacMd5;  // as flac keeps it; nothing for float
  PerFile<std::optional<bool>> embeddedMd5Matches;
  // With digests: those of each file; an algorithm is missing where its digest was not made.
  PerFile<std::optional<FileDigests>> digests;
  // With metadata: both files' fields compared; nothing where either file was not opened.
  std::optional<metadata::MetadataComparison> metadata;

  // Whether --metadata-strict fails the pair.
  bool MetadataDiffers() const { return metadata && metadata->Differs(); }
  bool MetadataNotCompared() const { return metadata && !metadata->compared; }
};

// Analyses the pair with the window program's own code. Where `reportOut` / `messageOut` are
// given, the report and the message lines go there as they arise.
PairOutcome RunPair(const std::string& master, const std::string& copy, const PairSettings& settings,
                    std::FILE* reportOut, std::FILE* messageOut, const std::string& messagePrefix = "");

// The lines that --residual adds after the report: one per channel, one for all of them, and one
// each for the overhang and the lead-in where there is one.
std::vector<std::string> ResidualLines(const PairOutcome& outcome);

// The lines that --md5 adds after the report: one per file whose digest is known.
std::vector<std::string> Md5Lines(const PairOutcome& outcome);
// The lines that --digest adds after them: per file, its audio's digests, then its whole file's.
std::vector<std::string> DigestLines(const PairOutcome& outcome);

const char* VerdictText(Verdict verdict);
// 0 identical, 1 different, 2 not compared, as cmp and diff do.
int ExitStatus(Verdict verdict);
// The pair's exit status: its verdict's, but 1 for a pair whose samples pass and whose metadata
// differs under --metadata-strict.
int PairExitStatus(const PairOutcome& outcome, const PairSettings& settings);

}  // namespace velmaris::cli
