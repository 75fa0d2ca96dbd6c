#include "sandbox/digests.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <random>

namespace velmar::sandbox {
namespace {

std::string DigestText(const EVP_MD* algorithm, std::string_view text) {
  TBytes digest(EVP_MD_get_size(algorithm));
  if (!EVP_Digest(text.data(), text.size(), digest.data(), nullptr, algorithm, nullptr)) {
    throw std::runtime_error("Cannot compute a digest");
  }
  return fmt::format("{:02X}", fmt::join(digest, ""));
}

}  // namespace

std::string Sha1Text(std::string_view text) { return DigestText(EVP_sha1(), text); }

std::string Md5Text(std::string_view text) { return DigestText(EVP_md5(), text); }

std::string RandomText() {
  std::random_device source;
  return fmt::format("{:08X}{:08X}{:08X}", source(), source(), source());
}

TBytes Deflate(TByteSpan bytes) {
  uLongf size = compressBound(bytes.size());
  TBytes stream(size);
  if (compress(stream.data(), &size, bytes.data(), bytes.size()) != Z_OK) throw std::runtime_error("Cannot compress");
  stream.resize(size);
  return stream;
}

}  // namespace velmar::sandbox
