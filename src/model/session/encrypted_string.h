// A credential held only in protected form, and wiped when it goes. A value without a lock: threads hand each other
// copies. Read the text when a message is built, and do not keep it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;

class TEncryptedString {
 public:
  TEncryptedString();
  explicit TEncryptedString(std::string_view text);
  TEncryptedString(const TEncryptedString&) = default;
  TEncryptedString& operator=(const TEncryptedString& other);
  ~TEncryptedString();

  // When the protection fails, the value stays empty and only the length is kept.
  void SetText(std::string_view text);
  std::optional<std::string> TryGetText() const;
  // Reports a failure, and then gives the empty text.
  std::string GetText() const;
  void Clear();

  bool IsEmpty() const { return m_arData.empty(); }
  std::int32_t TextLength() const { return m_nTextLength; }  // in UTF-16 units
  // Differs between two values of the same text, unless one is a copy of the other.
  TByteSpan ProtectedData() const { return m_arData; }
  std::int32_t GetHashCode() const;  // of the protected data

  // Compares the texts without decrypting them.
  bool Equals(const TEncryptedString& other) const;
  bool operator==(const TEncryptedString& other) const { return Equals(other); }

  // The wire form: a 16-bit length, then one ANSI byte per character.
  void WriteBuffer2(TByteWriter& out) const;
  void ReadBuffer2(TByteReader& in);

 private:
  TBytes m_arData;
  TBytes m_arEntropy;
  TBytes m_arTag;  // an HMAC of the text, under a key that the whole process shares
  std::int32_t m_nTextLength = 0;
};

}  // namespace velmar
