#pragma once

// MD5 through OpenSSL 3's EVP interface; the low-level MD5 calls are deprecated there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <openssl/types.h>

namespace velmaris::cli {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  // Nothing where the library gives no MD5, as under a configuration whose providers lack it.
  static std::optional<Md5> Start();

  void Update(const std::uint8_t* bytes, std::size_t size);
  // The digest of every byte given; nothing where the library failed on the way.
  std::optional<Md5Digest> Finish();

 private:
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const;
  };
  explicit Md5(EVP_MD_CTX* context) : context_(context) {}

  std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
  bool failed_ = false;
};

// Lowercase hexadecimal digits, two per byte.
std::string HexText(const std::uint8_t* bytes, std::size_t size);

}  // namespace velmaris::cli
