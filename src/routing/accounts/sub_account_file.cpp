/*
 * Turns an account's sub-account list into bytes and back: a version byte, a count, then the
 * records with no lengths between them, so WriteSubAccountFile and Next must keep the same field
 * order.
 */
#include "routing/accounts/sub_account_file.h"

#include <fmt/core.h>

#include "core/byte_writer.h"
#include "core/user_folder.h"
#include "platform/files.h"

namespace velmar {

std::string SubAccountFilePath(std::int32_t brokerID, std::string_view accountID) {
  // Broker 3 and account 123 give "3_123.sac".
  return JoinPath(JoinPath(GetUserDirPath(), "roteamento"),
                  fmt::format("{}_{}.sac", brokerID, EscapeFileName(accountID)));
}

TBytes WriteSubAccountFile(std::span<const TSubAccountFileRecord> records) {
  TByteWriter out;
  out.Byte(c_nSubAccountFileVersion);
  out.Int32(static_cast<std::int32_t>(records.size()));
  for (const auto& record : records) {
    out.Text(record.strSubAccountID, AnsiStr16);
    out.Text(record.strSubTitular, AnsiStr16);
    out.Boolean(record.bHabilitado);
    out.Int32(record.nSubAccountPlanoID);
    out.Boolean(record.bActiveServerRisk);
  }
  return out.Take();
}

TSubAccountFileReader::TSubAccountFileReader(TByteSpan bytes) : m_Reader(bytes) {
  m_nVersion = m_Reader.Byte();
  // A zero or negative count makes HasNext false at once.
  m_nCount = m_Reader.Int32();
}

TSubAccountFileRecord TSubAccountFileReader::Next() {
  TSubAccountFileRecord record;
  record.strSubAccountID = m_Reader.Text(Str16);
  record.strSubTitular = m_Reader.Text(Str16);
  record.bHabilitado = m_Reader.Boolean();
  record.nSubAccountPlanoID = m_Reader.Int32();
  // Version 1 had no server-risk byte; any later version is read as version 2.
  if (m_nVersion > 1) record.bActiveServerRisk = m_Reader.Boolean();
  // Counted only once the whole record is read; one that throws leaves the number of records read
  // unchanged.
  ++m_nRead;
  return record;
}

}  // namespace velmar
