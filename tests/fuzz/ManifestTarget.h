#pragma once

// The fuzz target of the manifests' reading (Targets.h's "manifest"): the first byte chooses the
// form (even: sha256sum's lines, odd: BagIt's), the rest is the manifest's text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Manifest.h"
#include "Seeds.h"

namespace velmaris::fuzz {

std::string FuzzManifest(const std::uint8_t* data, std::size_t size);

// What a manifest's reading must satisfy whatever the text held: each entry a relative path
// beneath the folder (under data/ for a bag) with a digest of the one length, named once, and
// each line at most once an entry or a refusal; the entries written as sha256sum lines and read
// back alike. Empty when it holds, otherwise what is wrong.
std::string CheckManifest(std::string_view text, cli::ManifestForm form, const cli::ManifestContents& contents);

std::vector<Seed> ManifestSeeds();

}  // namespace velmaris::fuzz
