#include "JsonReport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <span>
#include <string_view>
#include <variant>

#include "MetadataText.h"
#include "NameText.h"
#include "diagnosis/FindingUnits.h"
#include "input/Forms.h"

namespace velmaris::cli {

namespace {

using Json = nlohmann::ordered_json;

Json Finite(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// A single-precision figure as the number it reads as (0.1, not 0.10000000149011612).
Json Finite(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text - 1, value);
  if (error != std::errc()) return static_cast<double>(value);
  *end = '\0';
  return std::strtod(text, nullptr);
}

const char* SampleFormatName(SampleType type) {
  switch (type) {
    case SampleType::Int: return "int";
    case SampleType::UInt8: return "uint";
    case SampleType::Float: return "float";
  }
  return "int";
}

// What holds the samples and how they are coded there; null where no form was recognised, or
// no samples to compare were found in it.
void ContainerJson(const FileFacts& f, Json& file) {
  const DataLayout& l = f.layout;
  Container container = l.container;
  Codec codec = l.formatUsable ? l.codec : Codec::Unknown;
  if (l.reading == LayoutReading::Canonical) {
    const bool riff = std::equal(f.header.RiffId.begin(), f.header.RiffId.end(), "RIFF");
    container = riff ? Container::Wav : Container::Unknown;
    codec = riff && l.format.formatTag == 1 ? Codec::Pcm : Codec::Unknown;
  }
  const FormRow* form = f.opened ? FormOf(container) : nullptr;
  const std::string_view codecName = f.opened ? CodecJsonName(codec) : std::string_view();
  file["container"] = form ? Json(form->jsonName) : Json(nullptr);
  file["codec"] = codecName.empty() ? Json(nullptr) : Json(codecName);
}

// Where the samples lie and how they are coded; all null for a file whose header was not read.
// A file that is no RIFF form has no offset, layout or chunks of its own.
void LayoutJson(const FileFacts& f, Json& file) {
  const DataLayout& l = f.layout;
  const bool known = f.opened;
  const bool riff = known && l.reading != LayoutReading::Decoded;
  const bool chunks = known && l.reading == LayoutReading::Chunks;
  const auto value = [known](const Json& v) { return known ? v : Json(nullptr); };
  file["layout"] = riff ? Json(chunks ? "chunks" : "window") : Json(nullptr);
  file["sample_format"] = value(SampleFormatName(l.format.type));
  file["format_tag"] = riff ? Json(l.format.formatTag) : Json(nullptr);
  file["valid_bits"] = value(l.format.validBits);
  file["channel_mask"] = chunks ? Json(l.format.channelMask) : Json(nullptr);
  file["data_offset"] = riff ? Json(l.dataOffset) : Json(nullptr);
  file["data_bytes"] = value(l.dataBytes);
  file["declared_data_bytes"] = value(l.declaredDataBytes);
  file["data_size_inferred"] = value(l.dataSizeInferred);
  file["data_truncated"] = value(l.dataTruncated);
  file["chunks"] = chunks ? Json(l.chunks) : Json(nullptr);
  // A hostile file of millions of chunks keeps the lists bounded: the rest is counted.
  file["chunks_not_listed"] = chunks ? Json(l.chunksNotListed) : Json(nullptr);
  file["faults_not_listed"] = chunks ? Json(l.faultsNotListed) : Json(nullptr);
}

// The digest of the sample data where --md5 asked for it and the data were read to their end; a
// BWF MD5 chunk as stored, checked where both are there and the chunk is a digest's 16 bytes.
void Md5Json(const PairOutcome& outcome, int n, Json& file) {
  const std::optional<Md5Digest>& digest = outcome.audioMd5(n);
  file["audio_md5"] = digest ? Json(HexText(digest->data(), digest->size())) : Json(nullptr);
  const std::optional<Md5Digest>& flac = outcome.flacMd5(n);
  file["flac_md5"] = flac ? Json(HexText(flac->data(), flac->size())) : Json(nullptr);
  const DataLayout& l = outcome.result.files(n).layout;
  const bool stream = !l.streamMd5.empty();
  if (!outcome.result.files(n).opened || (!l.hasMd5Chunk && !stream)) {
    file["embedded_md5"] = nullptr;
    return;
  }
  // A FLAC or WavPack stream's own MD5, checked against flac_md5; else the BWF chunk's.
  const std::vector<std::uint8_t>& stored = stream ? l.streamMd5 : l.md5Chunk;
  const std::optional<bool> matches = outcome.embeddedMd5Matches(n);
  file["embedded_md5"] = {{"value", HexText(stored.data(), stored.size())},
                          {"matches", matches ? Json(*matches) : Json(nullptr)}};
}

// With --digest only: each digest made, by its name, of the file's audio and of the whole file.
Json DigestsJson(const FileDigests& digests) {
  const auto byName = [](const std::map<DigestAlgorithm, std::string>& found) {
    Json json = Json::object();
    for (const auto& [algorithm, hex] : found) json[std::string(DigestName(algorithm))] = hex;
    return json;
  };
  return {{"audio", byName(digests.audio)}, {"file", byName(digests.file)}};
}

Json FileJson(const PairOutcome& outcome, int n) {
  const FileFacts& f = outcome.result.files(n);
  const auto& comparison = outcome.result.comparison;
  Json file;
  file["path"] = f.path.empty() ? Json(nullptr) : Json(EscapedName(f.path));
  file["size_bytes"] = f.length ? Json(*f.length) : Json(nullptr);
  // The format values exist only for a header that was read.
  const FormatValues values = FormatValuesOf(f);
  file["channels"] = f.opened ? Json(values.channels) : Json(nullptr);
  file["bits_per_sample"] = f.opened ? Json(values.bitsPerSample) : Json(nullptr);
  file["sample_rate"] = f.opened ? Json(values.sampleRate) : Json(nullptr);
  file["sample_frames"] = f.opened ? Json(values.sampleFrames) : Json(nullptr);
  file["duration_seconds"] = f.opened ? Finite(values.durationSeconds) : Json(nullptr);
  // Counted only where the alignment skipped the leading silence.
  file["leading_zero_frames"] =
      comparison && comparison->firstNonZero ? Json(comparison->leadingZeroFrames(n)) : Json(nullptr);
  // Sound in front of the start frame that the alignment left unmatched; always 0 in the default.
  file["unmatched_leading_samples"] = comparison ? Json(comparison->unmatchedLeading(n)) : Json(nullptr);
  // Sample data that no pass read; unknown where nothing was compared.
  file["unread_bytes"] = comparison ? Json(comparison->unreadBytes(n)) : Json(nullptr);
  // Of those, the frames a decoded stream holds behind the count it declares.
  file["frames_behind_declared"] = comparison ? Json(comparison->framesBehindDeclared(n)) : Json(nullptr);
  file["problem"] = f.problem.empty() ? Json(nullptr) : Json(f.problem);
  LayoutJson(f, file);
  ContainerJson(f, file);
  Md5Json(outcome, n, file);
  if (const std::optional<FileDigests>& digests = outcome.digests(n)) file["digests"] = DigestsJson(*digests);
  return file;
}

const char* RunKindName(RunKind kind) { return kind == RunKind::Sound ? "overhang" : "difference"; }

// The runs of differing frames; null where none were looked for.
void RunsJson(const ComparisonResult& c, bool compared, double rate, Json& json) {
  const bool tracked = compared && c.runsTracked;
  const auto seconds = [rate](std::int64_t frame) {
    return rate > 0 ? Finite(static_cast<double>(frame) / rate) : Json(nullptr);
  };
  json["last_difference_frame"] = c.lastDifferenceFrame ? Json(*c.lastDifferenceFrame) : Json(nullptr);
  json["run_count"] = tracked ? Json(c.runCount) : Json(nullptr);
  json["runs_truncated"] = tracked ? Json(c.runCount > static_cast<std::int64_t>(c.runs.size())) : Json(nullptr);
  if (!tracked) {
    json["runs"] = nullptr;
    return;
  }
  // Field by field into a reserved object: building each run from an initializer list costs
  // several times as much, which shows on a pair with thousands of runs.
  Json runs = Json::array();
  runs.get_ref<Json::array_t&>().reserve(c.runs.size());
  for (const SampleRun& run : c.runs) {
    Json& entry = runs.emplace_back(Json::object());
    entry.get_ref<Json::object_t&>().reserve(7);
    entry["kind"] = RunKindName(run.kind);
    entry["start_frame"] = run.startFrame;
    entry["end_frame"] = run.endFrame;
    entry["start_seconds"] = seconds(run.startFrame);
    entry["end_seconds"] = seconds(run.endFrame);
    Json& channels = entry["channels"] = Json::array();
    for (int channel = 0; channel < 64; ++channel) {
      if (run.channels >> channel & 1) channels.push_back(channel + 1);
    }
    Json& largest = entry["largest_difference"] = run.largest;
    if (c.floatSamples) largest = run.nonFinite ? Json(nullptr) : Finite(run.largestFloat);
  }
  json["runs"] = std::move(runs);
}

const char* AlignModeName(AlignMode mode) {
  switch (mode) {
    case AlignMode::FirstNonZero: return "first-nonzero";
    case AlignMode::None: return "none";
    case AlignMode::Search: return "search";
  }
  return "first-nonzero";
}

// Where each file's compared part began; copy_start_frame = master_start_frame + offset_frames.
Json AlignmentJson(const AlignmentFacts& alignment, const ComparisonResult& c) {
  Json json;
  json["mode"] = AlignModeName(alignment.mode);
  json["found"] = alignment.found ? Json(*alignment.found) : Json(nullptr);
  json["master_start_frame"] = c.startFrame(1);
  json["copy_start_frame"] = c.startFrame(2);
  json["offset_frames"] = c.startFrame(2) - c.startFrame(1);
  json["window_frames"] = alignment.probeFrames ? Json(*alignment.probeFrames) : Json(nullptr);
  return json;
}

Json FieldJson(std::int64_t value) { return value; }
Json FieldJson(double value) { return Finite(value); }
Json FieldJson(std::span<const int> channels) { return std::vector<int>(channels.begin(), channels.end()); }

// The findings in their fixed order, each with its kind, its share and its unit's fields.
Json DiagnosisJson(const std::vector<Finding>& findings) {
  Json list = Json::array();
  for (const Finding& f : findings) {
    const FindingUnit& unit = UnitOf(f.kind);
    Json finding;
    finding["kind"] = unit.name;
    // Six decimals: a share is a proportion of counts, and further digits only show rounding.
    finding["share"] = std::round(f.share * 1e6) / 1e6;
    if (unit.fields != nullptr) {
      for (const FindingField& field : unit.fields(f)) {
        finding[field.name] = std::visit([](const auto& value) { return FieldJson(value); }, field.value);
      }
    }
    list.push_back(std::move(finding));
  }
  return list;
}

Json Figure(const std::optional<double>& value) { return value ? Finite(*value) : Json(nullptr); }

// A residual's levels; null figures where it is silence or no number. The master's RMS and the
// null depth only for the compared part.
Json LevelJson(const ResidualLevel& level, double fullScale) {
  Json json;
  json["peak_dbfs"] = Figure(level.PeakDbfs(fullScale));
  json["rms_dbfs"] = Figure(level.RmsDbfs(fullScale));
  json["master_rms_dbfs"] = Figure(level.MasterRmsDbfs(fullScale));
  json["null_depth_db"] = Figure(level.NullDepthDb());
  return json;
}

Json ResidualJson(const ResidualFigures& figures) {
  Json json;
  json["exact"] = figures.exact;
  json["all"] = LevelJson(figures.all, figures.fullScale);
  Json channels = Json::array();
  for (const ResidualLevel& level : figures.channels) channels.push_back(LevelJson(level, figures.fullScale));
  json["channels"] = std::move(channels);
  json["overhang"] = figures.overhang ? LevelJson(*figures.overhang, figures.fullScale) : Json(nullptr);
  json["lead_in"] = figures.leadIn ? LevelJson(*figures.leadIn, figures.fullScale) : Json(nullptr);
  return json;
}

Json LimitJson(const std::optional<LimitCheck>& check) {
  if (!check) return nullptr;
  return {{"value", Figure(check->value)}, {"limit", Finite(check->limit)}, {"held", check->held}};
}

Json ToleranceJson(const ToleranceCheck& check) {
  Json json;
  json["held"] = check.held;
  json["largest_difference"] = LimitJson(check.largestDifference);
  json["peak_dbfs"] = LimitJson(check.peakDbfs);
  json["rms_dbfs"] = LimitJson(check.rmsDbfs);
  return json;
}

}  // namespace

Json PairJson(const PairOutcome& outcome) {
  const AnalysisResult& r = outcome.result;
  Json json;
  // Scripts test the verdict by this name; the folder lines say "within tolerance".
  json["verdict"] =
      outcome.verdict == Verdict::WithinTolerance ? "within_tolerance" : VerdictText(outcome.verdict);
  json["problems"] = outcome.problems;
  json["master"] = FileJson(outcome, 1);
  json["copy"] = FileJson(outcome, 2);
  Json errors = Json::array();
  for (const HeaderError& e : r.headerErrors) {
    errors.push_back({{"file", e.file},
                      {"check", e.check > 0 ? Json(e.check) : Json(nullptr)},
                      {"name", e.name},
                      {"text", e.text},
                      {"value", e.value}});
  }
  json["header_errors"] = errors;
  json["comparable"] = r.comparable;
  json["cancelled"] = r.cancelled;

  const bool compared = r.comparison.has_value();
  // Files of differing formats compared by value; null where no comparison ran.
  json["compared_by_value"] = compared ? Json(r.comparedByValue) : Json(nullptr);
  // Read through a reference: the record may hold thousands of runs.
  static const ComparisonResult kNone;
  const ComparisonResult& c = compared ? *r.comparison : kNone;
  const auto figure = [compared](const Json& value) { return compared ? value : Json(nullptr); };
  // Unlike the report's line, the first non-zero frame pair counts as compared: it counts among
  // the differing samples where it differs, so the ratio never passes 1.
  const std::int64_t samplesCompared = c.samplesCompared + (c.firstFramesCounted ? c.channels : 0);
  json["samples_compared"] = figure(samplesCompared);
  json["differing_samples"] = figure(c.mismatches);
  json["differing_ratio"] = c.mismatchRatio && samplesCompared > 0
                                ? Finite(static_cast<double>(c.mismatches) / static_cast<double>(samplesCompared))
                                : Json(nullptr);
  const bool stereo = c.channels == 2;
  json["differing_samples_left"] = stereo ? figure(c.mismatchesLeft) : Json(nullptr);
  json["differing_samples_right"] = stereo ? figure(c.mismatchesRight) : Json(nullptr);
  json["differing_samples_per_channel"] = figure(c.mismatchesPerChannel);
  // Integers in steps of the sample; float as a number, of the finite differences only.
  json["largest_difference"] =
      figure(c.floatSamples ? Finite(c.largestFloatDifference) : Json(c.largestDifference));
  json["non_finite_differences"] = figure(c.nonFiniteDifferences);
  json["first_difference_frame"] = c.firstDifferenceFrame ? Json(*c.firstDifferenceFrame) : Json(nullptr);
  json["longer_file"] = figure(c.longerFile);
  json["trailing_samples"] = figure(c.trailingSamples);
  json["trailing_non_zero_samples"] = figure(c.trailingNonZero);
  json["seconds"] = compared ? Finite(c.seconds) : Json(nullptr);
  RunsJson(c, compared, FormatValuesOf(r.files(1)).sampleRate, json);
  json["alignment"] = compared ? AlignmentJson(r.alignment, c) : Json(nullptr);
  json["suggested_offset_frames"] =
      r.alignment.suggestedOffset ? Json(*r.alignment.suggestedOffset) : Json(nullptr);
  // The findings of a pair that differs; null for any other pair.
  json["diagnosis"] = outcome.diagnosis ? DiagnosisJson(*outcome.diagnosis) : Json(nullptr);
  json["residual"] = outcome.residual ? ResidualJson(*outcome.residual) : Json(nullptr);
  json["tolerance"] = outcome.tolerance ? ToleranceJson(*outcome.tolerance) : Json(nullptr);
  if (outcome.metadata) json["metadata"] = MetadataJson(*outcome.metadata);  // with --metadata only
  return json;
}

std::string JsonText(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

std::string JsonLineText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace velmaris::cli
