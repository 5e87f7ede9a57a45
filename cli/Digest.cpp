/*
 * Computes digests piece by piece behind one interface, with one implementation over OpenSSL's EVP
 * and one over libxxhash. Digest::Start looks the algorithm up in a table of names and returns an
 * object that owns its library state; the caller then feeds it with Update and ends with
 * FinishHex. A failure on the way is remembered in the object and shows only at the end, as a
 * missing result.
 */
#include "Digest.h"

#include <algorithm>
#include <array>

#include <openssl/evp.h>
#include <xxhash.h>

#include "Md5.h"

namespace velmaris::cli {

namespace {

struct DigestNames {
  DigestAlgorithm algorithm;
  std::string_view name;
  std::string_view title;
  const char* openSslName;  // nothing for the one libxxhash gives
};

// Each value of DigestAlgorithm needs a row here, because NamesOf dereferences what it finds
// without testing for the end.
constexpr std::array<DigestNames, 4> kNames{{
    {DigestAlgorithm::Sha256, "sha256", "SHA-256", "SHA256"},
    {DigestAlgorithm::Sha512, "sha512", "SHA-512", "SHA512"},
    {DigestAlgorithm::Xxh128, "xxh128", "XXH3-128", nullptr},
    {DigestAlgorithm::Md5, "md5", "MD5", "MD5"},
}};

const DigestNames& NamesOf(DigestAlgorithm algorithm) {
  return *std::find_if(kNames.begin(), kNames.end(),
                       [algorithm](const DigestNames& names) { return names.algorithm == algorithm; });
}

// Takes over the context and frees it once, which is why copying is deleted. The context must
// already be initialized, as StartEvp does.
class EvpDigest final : public Digest {
 public:
  explicit EvpDigest(EVP_MD_CTX* context) : context_(context) {}
  ~EvpDigest() override { EVP_MD_CTX_free(context_); }
  EvpDigest(const EvpDigest&) = delete;
  EvpDigest& operator=(const EvpDigest&) = delete;

  void Update(const std::uint8_t* bytes, std::size_t size) override {
    // After a failure further bytes are dropped, so a digest with a gap in its input can't be
    // reported.
    if (failed_ || size == 0) return;
    failed_ = EVP_DigestUpdate(context_, bytes, size) != 1;
  }

  std::optional<std::string> FinishHex() override {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    if (failed_ || EVP_DigestFinal_ex(context_, digest.data(), &length) != 1) return std::nullopt;
    // Marks the digest as spent: a second call returns nothing and later updates are ignored.
    failed_ = true;
    // Only the first `length` bytes of the buffer are digest: 32 for SHA-256, so 64 hexadecimal
    // digits.
    return HexText(digest.data(), length);
  }

 private:
  EVP_MD_CTX* context_;
  bool failed_ = false;
};

class Xxh128Digest final : public Digest {
 public:
  explicit Xxh128Digest(XXH3_state_t* state) : state_(state) {}
  ~Xxh128Digest() override { XXH3_freeState(state_); }
  Xxh128Digest(const Xxh128Digest&) = delete;
  Xxh128Digest& operator=(const Xxh128Digest&) = delete;

  void Update(const std::uint8_t* bytes, std::size_t size) override {
    if (failed_ || size == 0) return;
    failed_ = XXH3_128bits_update(state_, bytes, size) != XXH_OK;
  }

  std::optional<std::string> FinishHex() override {
    if (failed_) return std::nullopt;
    // XXH3 could go on after a digest; the flag gives this class the same once-only rule as
    // EvpDigest.
    failed_ = true;
    XXH128_canonical_t canonical;  // big-endian, as xxhsum prints it
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_));
    return HexText(canonical.digest, sizeof canonical.digest);
  }

 private:
  XXH3_state_t* state_;
  bool failed_ = false;
};

// Returns null where the fetch, the allocation or the initialization fails, having released
// whatever was obtained by then.
std::unique_ptr<Digest> StartEvp(const char* name) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) return nullptr;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // The context keeps its own reference to the algorithm.
  const bool started = context != nullptr && EVP_DigestInit_ex(context, md, nullptr) == 1;
  EVP_MD_free(md);
  if (!started) {
    // The context may be null here, which EVP_MD_CTX_free accepts.
    EVP_MD_CTX_free(context);
    return nullptr;
  }
  return std::make_unique<EvpDigest>(context);
}

}  // namespace

std::string_view DigestName(DigestAlgorithm algorithm) { return NamesOf(algorithm).name; }

std::string_view DigestTitle(DigestAlgorithm algorithm) { return NamesOf(algorithm).title; }

std::optional<DigestAlgorithm> DigestNamed(std::string_view name) {
  for (const DigestNames& names : kNames) {
    // An exact match in lower case: "sha256" is found, "SHA256" is not.
    if (names.name == name) return names.algorithm;
  }
  return std::nullopt;
}

std::vector<DigestAlgorithm> DigestsInOrder(const std::vector<DigestAlgorithm>& algorithms) {
  std::vector<DigestAlgorithm> ordered;
  // Walking the fixed list rather than the input both sorts and removes repeats: Md5, Sha256, Md5
  // becomes Sha256, Md5.
  for (DigestAlgorithm algorithm : kDigestAlgorithms) {
    if (std::find(algorithms.begin(), algorithms.end(), algorithm) != algorithms.end()) {
      ordered.push_back(algorithm);
    }
  }
  return ordered;
}

std::unique_ptr<Digest> Digest::Start(DigestAlgorithm algorithm) {
  const DigestNames& names = NamesOf(algorithm);
  // A null OpenSSL name is what sends an algorithm to libxxhash, so a new row without one would be
  // computed as XXH3-128.
  if (names.openSslName != nullptr) return StartEvp(names.openSslName);
  XXH3_state_t* state = XXH3_createState();
  // A new state holds no usable seed or secret until it is reset, so the reset must succeed before
  // any update.
  if (state == nullptr || XXH3_128bits_reset(state) != XXH_OK) {
    XXH3_freeState(state);
    return nullptr;
  }
  return std::make_unique<Xxh128Digest>(state);
}

}  // namespace velmaris::cli
