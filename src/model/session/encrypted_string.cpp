#include "model/session/encrypted_string.h"

#include <fmt/format.h>

#include <limits>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/data_protection.h"
#include "logging/silent_error.h"
#include "platform/crypto.h"
#include "platform/encodings.h"
#include "platform/hashes.h"

namespace velmar {
namespace {

// Lives only in memory, so a tag tells nothing to another process.
TByteSpan ProcessTagKey() {
  static const auto key = [] {
    std::array<std::uint8_t, 64> bytes;
    FillRandom(bytes);
    return bytes;
  }();
  return key;
}

// A plain copy of a secret, wiped however its scope ends.
struct TPlainText {
  ~TPlainText() { SecureWipe(strText); }

  std::string strText;
};

}  // namespace

TEncryptedString::TEncryptedString() : m_arEntropy(NewRandomEntropy()) {}

TEncryptedString::TEncryptedString(std::string_view text) : TEncryptedString() { SetText(text); }

TEncryptedString& TEncryptedString::operator=(const TEncryptedString& other) {
  if (this == &other) return *this;
  Clear();
  m_arData = other.m_arData;
  m_arEntropy = other.m_arEntropy;
  m_arTag = other.m_arTag;
  m_nTextLength = other.m_nTextLength;
  return *this;
}

TEncryptedString::~TEncryptedString() {
  Clear();
  WipeBytes(m_arEntropy);
}

void TEncryptedString::SetText(std::string_view text) {
  Clear();
  if (text.empty()) return;
  m_nTextLength = static_cast<std::int32_t>(Utf16Length(text));
  ProtectText(text, m_arData, m_arEntropy);
  m_arTag = Hmac(THashAlgorithm::haSHA256, ProcessTagKey(), AsBytes(text));
}

std::optional<std::string> TEncryptedString::TryGetText() const {
  std::optional<std::string> text(std::in_place);
  if (!UnprotectText(*text, m_arData, m_arEntropy)) text.reset();
  return text;
}

std::string TEncryptedString::GetText() const {
  std::string text;
  if (!UnprotectText(text, m_arData, m_arEntropy)) {
    ReportSilentError(this, fmt::format("TEncryptedString.GetText: falha ao descriptografar | DataLen={} TextLength={}",
                                        m_arData.size(), m_nTextLength));
  }
  return text;
}

void TEncryptedString::Clear() {
  WipeBytes(m_arData);
  WipeBytes(m_arTag);
  m_nTextLength = 0;
}

std::int32_t TEncryptedString::GetHashCode() const { return Lookup3(m_arData); }

bool TEncryptedString::Equals(const TEncryptedString& other) const {
  return m_nTextLength == other.m_nTextLength && m_arTag == other.m_arTag;
}

void TEncryptedString::WriteBuffer2(TByteWriter& out) const {
  const TPlainText plain{GetText()};
  const TPlainText ansi{Utf8ToAnsi(plain.strText)};
  if (ansi.strText.size() > std::numeric_limits<std::uint16_t>::max()) {
    throw EWriteError("The protected text is too long for its length field");
  }
  out.Word(static_cast<std::uint16_t>(ansi.strText.size()));
  out.Bytes(AsBytes(ansi.strText));
}

void TEncryptedString::ReadBuffer2(TByteReader& in) { SetText(TPlainText{in.Text(AnsiStr16)}.strText); }

}  // namespace velmar
