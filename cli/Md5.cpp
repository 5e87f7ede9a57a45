/*
 * Computes an MD5 digest with a context from OpenSSL's EVP interface and writes bytes as
 * hexadecimal text. Start gives a ready object or nothing, Update feeds it, and Finish takes the
 * digest once. A failed update sets failed_, after which further updates do nothing and Finish
 * gives nothing.
 */
#include "Md5.h"

#include <openssl/evp.h>

namespace velmaris::cli {

void Md5::ContextFree::operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }

std::optional<Md5> Md5::Start() {
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (md5 == nullptr) return std::nullopt;
  Md5 digest(EVP_MD_CTX_new());
  // The context keeps its own reference to the algorithm.
  const bool started = digest.context_ && EVP_DigestInit_ex(digest.context_.get(), md5, nullptr) == 1;
  EVP_MD_free(md5);
  if (!started) return std::nullopt;
  return digest;
}

void Md5::Update(const std::uint8_t* bytes, std::size_t size) {
  if (failed_ || size == 0) return;
  failed_ = EVP_DigestUpdate(context_.get(), bytes, size) != 1;
}

std::optional<Md5Digest> Md5::Finish() {
  Md5Digest digest{};
  unsigned length = 0;
  // The digest counts only where OpenSSL wrote exactly the 16 bytes the array holds.
  if (failed_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return std::nullopt;
  }
  failed_ = true;  // a context is finished once
  return digest;
}

std::string HexText(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0x3A becomes "3a".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace velmaris::cli
