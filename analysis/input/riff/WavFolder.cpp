/*
 * Sorts directory entries into folders and WAV files, by name first and then by what the system
 * says they are. Folders are tested before the extension, so a folder called "a.wav" lands among
 * the folders.
 */
#include "input/riff/WavFolder.h"

namespace velmaris {

namespace fs = std::filesystem;

bool IsHiddenName(const fs::path& name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  const auto& text = name.native();
  return !text.empty() && text.front() == '.';
#endif
}

bool IsWavFileName(const fs::path& name) {
  const auto& text = name.native();
  constexpr char kExtension[] = ".wav";
  constexpr std::size_t kLength = sizeof kExtension - 1;
  if (text.size() < kLength) return false;
  for (std::size_t i = 0; i < kLength; ++i) {
    auto c = text[text.size() - kLength + i];
    // Folds ASCII letters only, so the locale has no say in what matches.
    if (c >= 'A' && c <= 'Z') c = static_cast<fs::path::value_type>(c - 'A' + 'a');
    if (c != static_cast<fs::path::value_type>(kExtension[i])) return false;
  }
  return !IsHiddenName(name);
}

WavFolderListing ListWavFolder(const fs::path& folder) {
  WavFolderListing listing;
  fs::directory_iterator it(folder, listing.error);
  if (listing.error) return listing;
  // Incrementing with an error code does not throw: a failure makes the iterator equal to end,
  // which stops the loop and leaves the error for the test below.
  for (const fs::directory_iterator end; it != end; it.increment(listing.error)) {
    const fs::path name = it->path().filename();
    if (IsHiddenName(name)) continue;
    std::error_code entryError;  // an entry that vanished or cannot be asked is simply not listed
    if (it->is_directory(entryError)) {
      listing.folders.push_back(name);
    } else if (IsWavFileName(name) && it->is_regular_file(entryError)) {
      listing.wavFiles.push_back(name);
    }
  }
  // A failure midway drops the names gathered so far, so a partial list cannot pass for the whole
  // folder.
  if (listing.error) {
    listing.folders.clear();
    listing.wavFiles.clear();
  }
  return listing;
}

}  // namespace velmaris
