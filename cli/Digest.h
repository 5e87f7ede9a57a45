#pragma once

// The digests --digest offers: SHA-2 and MD5 through OpenSSL's EVP interface, which uses the
// processor's SHA instructions where it has them, and XXH3-128 through libxxhash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaris::cli {

enum class DigestAlgorithm { Sha256, Sha512, Xxh128, Md5 };

inline constexpr DigestAlgorithm kDigestAlgorithms[] = {DigestAlgorithm::Sha256, DigestAlgorithm::Sha512,
                                                        DigestAlgorithm::Xxh128, DigestAlgorithm::Md5};

// The name on the command line and in the JSON: "sha256", "sha512", "xxh128", "md5".
std::string_view DigestName(DigestAlgorithm algorithm);
// The name in the text lines: "SHA-256", "SHA-512", "XXH3-128", "MD5".
std::string_view DigestTitle(DigestAlgorithm algorithm);
std::optional<DigestAlgorithm> DigestNamed(std::string_view name);
// `algorithms` in the order of kDigestAlgorithms, each once.
std::vector<DigestAlgorithm> DigestsInOrder(const std::vector<DigestAlgorithm>& algorithms);

class Digest {
 public:
  // Nothing where the library gives no such digest, as OpenSSL under a configuration lacking it.
  static std::unique_ptr<Digest> Start(DigestAlgorithm algorithm);
  virtual ~Digest() = default;

  virtual void Update(const std::uint8_t* bytes, std::size_t size) = 0;
  // The digest of every byte given in lowercase hexadecimal, as sha256sum, md5sum and
  // `xxhsum -H128` print it; nothing where the library failed on the way. Once only.
  virtual std::optional<std::string> FinishHex() = 0;
};

}  // namespace velmaris::cli
