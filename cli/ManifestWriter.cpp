/*
 * Gathers the copies' digest lines in memory and puts them on disk at the end. Open makes the
 * three output files first, so a folder that cannot take them is known before a digest is added.
 * Add then appends to the three texts, and Commit writes each text through its file's descriptor
 * and commits that file. The names, the files and the texts share one index, which ties the parts
 * together.
 */
#include "ManifestWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "JsonReport.h"
#include "Manifest.h"
#include "NameText.h"
#include "input/Forms.h"

namespace velmaris::cli {

// The position is the index into files_ and texts_ as well: Add fills 0, 1 and 2 by number and
// Commit names a problem by it, so a new order here needs the same change there.
const char* const kManifestNames[3] = {"manifest-sha256.txt", "manifest-audio-sha256.txt",
                                       "manifest-audio-sha256.jsonl"};

namespace {

using Json = nlohmann::ordered_json;

// An absent SHA-256 becomes an empty string, which Add and OrNull take as "no digest".
std::string Found(const std::map<DigestAlgorithm, std::string>& digests) {
  const auto found = digests.find(DigestAlgorithm::Sha256);
  return found == digests.end() ? "" : found->second;
}

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// The file's form and format beside its digests, as the pair JSON names them.
Json FormatLine(const std::string& relative, const DigestedFile& digested) {
  const DataLayout& layout = digested.layout;
  // After a problem the layout is not looked at: container, codec and format become null, while a
  // digest that was still taken is kept.
  const bool read = digested.problem.empty();
  const FormRow* form = read ? FormOf(layout.container) : nullptr;
  const std::string_view codec = read && layout.formatUsable ? CodecJsonName(layout.codec) : std::string_view();
  Json line;
  line["path"] = EscapedName(relative);
  line["audio_sha256"] = OrNull(Found(digested.digests.audio));
  line["file_sha256"] = OrNull(Found(digested.digests.file));
  line["container"] = form ? Json(form->jsonName) : Json(nullptr);
  line["codec"] = codec.empty() ? Json(nullptr) : Json(codec);
  const bool format = read && layout.formatUsable;
  // Worked out even where the format is unusable; the line below then drops it for null. Types
  // other than Float and UInt8 are named "int".
  const char* type = layout.format.type == SampleType::Float   ? "float"
                     : layout.format.type == SampleType::UInt8 ? "uint"
                                                               : "int";
  line["sample_format"] = format ? Json(type) : Json(nullptr);
  line["channels"] = format ? Json(layout.format.channels) : Json(nullptr);
  line["sample_rate"] = format ? Json(layout.format.sampleRate) : Json(nullptr);
  line["bits_per_sample"] = format ? Json(layout.format.containerBits) : Json(nullptr);
  line["valid_bits"] = format ? Json(layout.format.validBits) : Json(nullptr);
  line["sample_frames"] = format ? Json(layout.frames) : Json(nullptr);
  line["problem"] = OrNull(digested.problem);
  return line;
}

bool WriteAll(int fd, const std::string& text) {
  // A write may take less than it was given: of 10 bytes it may take 4, and the next round offers
  // the 6 from offset 4. An empty text skips the loop and succeeds, so a manifest without lines is
  // still committed.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    // A signal came before any byte was written, so the same offset is tried again.
    if (wrote < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since going on without progress could loop forever.
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::optional<ManifestWriter> ManifestWriter::Open(const std::string& folder, bool force,
                                                   const std::vector<std::string>& protect, std::string* reason) {
  std::vector<SafeOutputFile> files;
  for (const char* name : kManifestNames) {
    std::optional<SafeOutputFile> file =
        SafeOutputFile::Open((std::filesystem::path(folder) / name).string(), force, protect, reason);
    // One file that cannot be opened ends the whole attempt; those opened before it are destroyed
    // uncommitted with the vector.
    if (!file) return std::nullopt;
    files.push_back(std::move(*file));
  }
  return ManifestWriter(std::move(files));
}

void ManifestWriter::Add(const std::string& relative, const DigestedFile& digested) {
  const std::string file = Found(digested.digests.file);
  const std::string audio = Found(digested.digests.audio);
  // The two digests are judged apart: a copy with only a file digest gets its line in the first
  // manifest and a problem for the second. The JSON line is written in either case.
  if (!file.empty()) texts_[0] += SumLine(file, relative);
  if (!audio.empty()) texts_[1] += SumLine(audio, relative);
  if (file.empty()) problems_.push_back(EscapedName(relative) + ": no file digest, not in " + kManifestNames[0]);
  if (audio.empty()) problems_.push_back(EscapedName(relative) + ": no audio digest, not in " + kManifestNames[1]);
  texts_[2] += JsonLineText(FormatLine(relative, digested)) + "\n";
}

std::vector<std::string> ManifestWriter::Commit() {
  // Starts from what Add noted, so missing digests are reported ahead of write failures. A copy is
  // taken and problems_ stays as it was.
  std::vector<std::string> problems = problems_;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::string reason;
    // A failed write leaves this file uncommitted, and the loop goes on to the others, so one
    // failure does not cost the remaining manifests.
    if (!WriteAll(files_[i].Descriptor(), texts_[i])) {
      problems.push_back(std::string(kManifestNames[i]) + ": " + std::strerror(errno) + ", not written");
    } else if (!files_[i].Commit(&reason)) {
      problems.push_back(reason);
    }
  }
  return problems;
}

}  // namespace velmaris::cli
