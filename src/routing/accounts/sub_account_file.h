// The ".sac" file in which an account keeps its sub-accounts between runs, so that they exist before the routing
// server lists them. Pure byte work, usable from any thread; the account owns the file and its sub-accounts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/byte_reader.h"
#include "platform/bytes.h"

namespace velmar {

struct TSubAccountFileRecord {
  std::string strSubAccountID;
  std::string strSubTitular;  // holder
  bool bHabilitado = false;   // enabled
  std::int32_t nSubAccountPlanoID = 0;
  bool bActiveServerRisk = false;  // from version 2 on; never read back
};

inline constexpr std::uint8_t c_nSubAccountFileVersion = 2;

// "<data>/roteamento/<broker>_<account>.sac", the account id escaped.
std::string SubAccountFilePath(std::int32_t brokerID, std::string_view accountID);

// The whole file, in the current version. Texts go out in the system code page.
TBytes WriteSubAccountFile(std::span<const TSubAccountFileRecord> records);

// Reads a file record by record, so that the records before a damaged one are handed over before it throws. Texts come
// back as one character per byte.
class TSubAccountFileReader {
 public:
  // Reads the version and the count; throws on a file too short for them.
  // The bytes must outlive the reader.
  explicit TSubAccountFileReader(TByteSpan bytes);
  explicit TSubAccountFileReader(TBytes&&) = delete;

  std::uint8_t Version() const { return m_nVersion; }
  // As stored; it sizes nothing before the records are there.
  std::int32_t Count() const { return m_nCount; }
  // Whether a further record is announced.
  bool HasNext() const { return m_nRead < m_nCount; }
  // Throws EReadError when the bytes end inside the record.
  TSubAccountFileRecord Next();

 private:
  TByteReader m_Reader;
  std::uint8_t m_nVersion = 0;
  std::int32_t m_nCount = 0;
  std::int32_t m_nRead = 0;
};

}  // namespace velmar
