/*
 * Keeps an account's sub-accounts in a map that owns them, and carries them across runs through
 * one file per broker and account id. Loading does not fill the map: it builds the sub-accounts
 * into a side list, and a separate populate step then moves them across. That step has to follow
 * the load, since the load also creates the map when there is none. Saving takes the opposite
 * path, from the map through plain records to the file.
 */
#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/brokers/corretora.h"

namespace velmar {
namespace {

// The smallest record: two empty texts, the enabled byte and the plan.
constexpr std::size_t c_nMinSubAccountRecord = 2 + 2 + 1 + 4;

}  // namespace

// The map keeps ownership, so the returned pointer is valid only until that sub-account is removed
// or the map is reset. Null means either an unknown id or no map at all.
TRoteamentoSubAccount* TRoteamentoAccount::GetSubAccountByID(const std::string& strSubAccountID) const {
  if (!m_dctSubAccounts) return nullptr;
  const auto* found = m_dctSubAccounts->Find(strSubAccountID);
  return found ? found->get() : nullptr;
}

std::string TRoteamentoAccount::SubAccountsFileName() const {
  return SubAccountFilePath(m_nCorretoraID, m_strAccountID);
}

void TRoteamentoAccount::AddSubAccountToDictionary(std::unique_ptr<TRoteamentoSubAccount> a_SubAccount) {
  // A refused sub-account is freed when this function returns, because the parameter owns it. The
  // caller gets no signal, and the first holder of an id wins.
  if (!m_dctSubAccounts || !a_SubAccount || m_dctSubAccounts->ContainsKey(a_SubAccount->SubAccountID())) return;
  // Copied out before the call: the order in which arguments are evaluated is unspecified, so
  // reading the id beside the move could go through an emptied pointer.
  auto id = a_SubAccount->SubAccountID();
  m_dctSubAccounts->Add(std::move(id), std::move(a_SubAccount));
}

std::unique_ptr<TRoteamentoSubAccount> TRoteamentoAccount::RemoveSubAccountToDictionary(
    const std::string& a_SubAccountID) {
  if (!m_dctSubAccounts) return nullptr;
  auto removed = m_dctSubAccounts->Remove(a_SubAccountID);
  // Ownership passes to the caller, who destroys the sub-account by dropping the result.
  return removed ? std::move(*removed) : nullptr;
}

void TRoteamentoAccount::DeleteAllSubAccounts() {
  if (!m_dctSubAccounts) return;
  AppendLogRoteamento("TRoteamentoAccount.DeleteAllSubAccounts: Removendo todas as Subcontas : AccountID={}",
                      m_strAccountID);
  // Frees the sub-accounts and the map itself, so later adds are dropped until a load creates a
  // map again.
  m_dctSubAccounts.reset();
}

void TRoteamentoAccount::SaveSubAccountsToFile() const {
  // With nothing to save, a file already on disk is left as it is.
  if (!m_dctSubAccounts || m_dctSubAccounts->IsEmpty()) return;
  const auto path = SubAccountsFileName();
  AppendLogVelmar("TRoteamentoAccount.SaveSubAccountsToFile: Saving {} SubAccounts to file {}",
                  m_dctSubAccounts->Count(), path);
  try {
    std::vector<TSubAccountFileRecord> records;
    records.reserve(m_dctSubAccounts->Count());
    for (const auto& subAccount : m_dctSubAccounts->Values()) {
      records.push_back({.strSubAccountID = subAccount->SubAccountID(),
                         .strSubTitular = subAccount->SubTitular(),
                         .bHabilitado = subAccount->Habilitado(),
                         .nSubAccountPlanoID = subAccount->SubAccountPlanoID(),
                         .bActiveServerRisk = subAccount->ActiveServerRisk()});
    }
    // The full content is built before ReplaceFile is entered, so a failure while serializing
    // happens before the path is touched.
    ReplaceFile(path, WriteSubAccountFile(records));
  } catch (const std::exception&) {
    // The file of the last save stays; the next save tries again.
  }
}

void TRoteamentoAccount::LoadSubAccountsFromFile() {
  const auto path = SubAccountsFileName();
  if (!FileExists(path)) return;
  const auto bytes = ReadFileBytes(path);
  if (bytes.empty()) return;
  TSubAccountFileReader reader(bytes);
  AppendLogVelmar("TRoteamentoAccount.LoadSubAccountsFromFile: Loading {} SubAccounts from file {}", reader.Count(),
                  path);
  // A repeated load replaces the side list and frees whatever an earlier load left there
  // unpopulated.
  m_dctSubAccountsLoadedFromFile = std::make_unique<std::vector<std::unique_ptr<TRoteamentoSubAccount>>>();
  const auto announced = static_cast<std::size_t>(std::max(reader.Count(), 0));
  // The count comes from the file, so the reservation is capped by what the bytes could hold at 9
  // per record: a 90-byte file announcing 1,000,000 records reserves 10 slots. A negative count
  // becomes 0.
  m_dctSubAccountsLoadedFromFile->reserve(std::min(announced, bytes.size() / c_nMinSubAccountRecord));
  const auto brokerName = m_Corretora ? m_Corretora->GetNome() : "";
  // A damaged record ends the loading; the sub-accounts before it stay in the side list.
  while (reader.HasNext()) {
    const auto record = reader.Next();
    Guarded(
        [&] {
          if (!m_dctSubAccounts) m_dctSubAccounts = std::make_unique<TSubAccountMap>();
          // Only the map is checked, not the side list. Two records with the same id are both
          // listed, and populating keeps the first.
          if (m_dctSubAccounts->ContainsKey(record.strSubAccountID)) {
            AppendLogRoteamento(
                "TRoteamentoAccount.LoadSubAccountsFromFile : CorretoraID{} AccountID={} SubAccountID={}", brokerName,
                m_strAccountID, record.strSubAccountID);
            // Leaves the lambda only; the loop goes on with the next record.
            return;
          }
          m_dctSubAccountsLoadedFromFile->push_back(std::make_unique<TRoteamentoSubAccount>(
              m_Roteamento, m_Corretora, this, record.strSubAccountID, record.strSubTitular, record.bHabilitado,
              record.nSubAccountPlanoID));
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(
              this, fmt::format("TRoteamentoAccount.LoadSubAccountsFromFile : Exception={} CorretoraID{} AccountID={} "
                                "SubAccountID={}",
                                error, brokerName, m_strAccountID, record.strSubAccountID));
        });
  }
}

void TRoteamentoAccount::PopulateDictionaryWithLoadedSubAccountsFromFile() {
  if (!m_dctSubAccountsLoadedFromFile) return;
  AppendLogVelmar("TRoteamentoAccount.PopulateDictionaryWithLoadedSubAccountsFromFile Count={}",
                  m_dctSubAccountsLoadedFromFile->size());
  // One that the map does not take (its id is there already, or there is no map) is freed here.
  for (auto& subAccount : *m_dctSubAccountsLoadedFromFile) AddSubAccountToDictionary(std::move(subAccount));
  // The list holds only emptied pointers by now. Dropping it makes a second call do nothing.
  m_dctSubAccountsLoadedFromFile.reset();
}

}  // namespace velmar
