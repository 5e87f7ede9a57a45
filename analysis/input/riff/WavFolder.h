#pragma once

// What counts as a WAV file, and the WAV files of one folder: the file dialog and velmaris-cli's
// folder mode list the same files.

#include <filesystem>
#include <system_error>
#include <vector>

namespace velmaris {

// A name that listings leave out: one starting with "." on POSIX. Windows gives the dot no such
// meaning.
bool IsHiddenName(const std::filesystem::path& name);

// A name taken for a WAV file: ".wav" at its end in any ASCII letter case, and not hidden.
bool IsWavFileName(const std::filesystem::path& name);

// One folder read once: its subfolders and its WAV files (regular files with a WAV file name),
// names only, hidden ones left out, in the order the system gave them. Symbolic links are
// followed, so a link to a folder counts as a folder and a link to a WAV file as one.
struct WavFolderListing {
  std::error_code error;  // why the folder could not be read; both lists are then empty
  std::vector<std::filesystem::path> folders;
  std::vector<std::filesystem::path> wavFiles;
};
WavFolderListing ListWavFolder(const std::filesystem::path& folder);

}  // namespace velmaris
