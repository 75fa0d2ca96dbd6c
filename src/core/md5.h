// MD5 in the text forms that integrity checks and identifiers use. One thread uses a TMD5 at a time.
#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/crypto.h"

namespace velmar {

class TMD5 {
 public:
  void Init() { m_Hasher.Finish(); }
  void Update(TByteSpan bytes) { m_Hasher.Update(bytes); }
  void Update(std::string_view text) { m_Hasher.Update(text); }

  // Each of these ends the computation. The texts are in upper case and in the digest's byte order.
  TBytes Final() { return m_Hasher.Finish(); }
  std::string AsString();
  std::string AsGUID();

 private:
  THasher m_Hasher{THashAlgorithm::haMD5};
};

// Of the text's ANSI bytes, in lower case.
std::string GetMD5Text(std::string_view text);
// The lower-case digest of bytes that are in the ANSI code page already.
std::string GetMD5TextOfAnsi(TByteSpan bytes);
// The same digest in upper case, as the strategy fingerprints show it.
std::string GetMD5TextUpper(std::string_view text);

}  // namespace velmar
