/*
 * Sorts file names by their extension, regardless of the case of its letters. ExtensionOf and
 * StemOf both split at the dot that DotOf finds, so they agree on every name; IsAudioFileName
 * looks the extension up through AudioExtension.
 */
#include "AudioNames.h"

#include <algorithm>
#include <filesystem>

#include "input/riff/WavFolder.h"

namespace velmaris::cli {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters change, whatever the locale; the bytes of UTF-8 letters stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Where the extension's dot is in the last part of `relative`; npos where there is none, or
// where the dot only starts the name.
std::size_t DotOf(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = relative.rfind('.');
  // "disc.1/take" has its last dot at 4, before the name at 7, and ".wav" has it at the name's
  // start: neither has an extension.
  return dot == std::string_view::npos || dot <= nameStart ? std::string_view::npos : dot;
}

}  // namespace

std::string ExtensionOf(std::string_view relative) {
  const std::size_t dot = DotOf(relative);
  return dot == std::string_view::npos ? std::string() : Lower(relative.substr(dot + 1));
}

// Keeps the folders, so "disc/take.WAV" gives "disc/take". The result points into the caller's
// text and must not outlive it.
std::string_view StemOf(std::string_view relative) {
  const std::size_t dot = DotOf(relative);
  return dot == std::string_view::npos ? relative : relative.substr(0, dot);
}

std::string AudioExtension(std::string_view extension) {
  // Accepts ".WAV" as well as "wav", but removes one dot only.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  const std::string lower = Lower(extension);
  const bool known =
      std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), lower) != std::end(kAudioExtensions);
  return known ? lower : std::string();
}

bool IsAudioFileName(std::string_view name) {
  if (IsHiddenName(std::filesystem::path(std::string(name)))) return false;
  const std::string extension = ExtensionOf(name);
  return !extension.empty() && !AudioExtension(extension).empty();
}

}  // namespace velmaris::cli
