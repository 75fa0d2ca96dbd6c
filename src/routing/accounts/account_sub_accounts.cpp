/*
 * Holds an account's sub-accounts in one map by id, which the server's lists, the order events and
 * the lookups all go through. Records read from the file wait in a side list until a separate call
 * moves them into the map, where an id already held wins. A server list then adds, updates or
 * removes entries, and the sub-accounts' positions are filled again from the day's orders. The map
 * pointer may be null, which reads as no sub-accounts.
 */
#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "routing/accounts/account_sub_accounts.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// The smallest record: two empty texts, the enabled byte and the plan.
constexpr std::size_t c_nMinSubAccountRecord = 2 + 2 + 1 + 4;

}  // namespace

// The map keeps ownership, so the pointer is good only until the entry is removed or the map is
// dropped. UpdateSubAccountDefinition can do both; look the id up again after it.
TRoteamentoSubAccount* TAccountSubAccounts::GetSubAccountByID(const std::string& strSubAccountID) const {
  if (!m_dctSubAccounts) return nullptr;
  const auto* found = m_dctSubAccounts->Find(strSubAccountID);
  return found ? found->get() : nullptr;
}

TRoteamentoAccountPosition* TAccountSubAccounts::SubAccountPosition(const std::string& strSubAccountID) const {
  // An order without a sub-account has an empty id and stops here, before the map is searched.
  if (strSubAccountID.empty()) return nullptr;
  const TRoteamentoSubAccount* sub = GetSubAccountByID(strSubAccountID);
  return sub ? sub->Position() : nullptr;
}

// A change for an id that is not in the map yet is dropped here. UpdateSubAccountDefinition
// replays the day's orders, so a sub-account listed later still gets those.
void TAccountSubAccounts::OrderChanged(const TOrderChange& Change) {
  if (TRoteamentoAccountPosition* position = SubAccountPosition(Change.Order.SubConta()))
    position->OrderChanged(Change);
}

void TAccountSubAccounts::OrderNotCreated(TRoteamentoOrder& Order) {
  if (TRoteamentoAccountPosition* position = SubAccountPosition(Order.SubConta())) position->OrderNotCreated(Order);
}

std::string TAccountSubAccounts::SubAccountsFileName() const {
  return SubAccountFilePath(m_Account.GetCorretoraID(), m_Account.AccountID());
}

TRoteamentoSubAccount* TAccountSubAccounts::AddSubAccountToDictionary(
    std::unique_ptr<TRoteamentoSubAccount> a_SubAccount) {
  // The map is not created here: a caller that wants a new entry kept must make the map first, as
  // UpdateSubAccountDefinition does.
  if (!m_dctSubAccounts || !a_SubAccount || m_dctSubAccounts->ContainsKey(a_SubAccount->SubAccountID())) return nullptr;
  // The pointer and a copy of the id are taken before the move, because a_SubAccount is null
  // afterwards.
  TRoteamentoSubAccount* taken = a_SubAccount.get();
  auto id = a_SubAccount->SubAccountID();
  m_dctSubAccounts->Add(std::move(id), std::move(a_SubAccount));
  return taken;
}

std::unique_ptr<TRoteamentoSubAccount> TAccountSubAccounts::RemoveSubAccountToDictionary(
    const std::string& a_SubAccountID) {
  if (!m_dctSubAccounts) return nullptr;
  auto removed = m_dctSubAccounts->Remove(a_SubAccountID);
  return removed ? std::move(*removed) : nullptr;
}

void TAccountSubAccounts::DeleteAllSubAccounts() {
  if (!m_dctSubAccounts) return;
  AppendLogRoteamento("TRoteamentoAccount.DeleteAllSubAccounts: Removendo todas as Subcontas : AccountID={}",
                      m_Account.AccountID());
  // Frees the sub-accounts with the map. Unlike FreeSubAccounts, it leaves the side list read from
  // the file alone.
  m_dctSubAccounts.reset();
}

void TAccountSubAccounts::FreeSubAccounts() {
  m_dctSubAccounts.reset();
  m_dctSubAccountsLoadedFromFile.reset();
}

void TAccountSubAccounts::SaveSubAccountsToFile() const {
  // With nothing to save, the file of an earlier save is left as it is, not emptied.
  if (!m_dctSubAccounts || m_dctSubAccounts->IsEmpty()) return;
  const auto path = SubAccountsFileName();
  AppendLogVelmar("TRoteamentoAccount.SaveSubAccountsToFile: Saving {} SubAccounts to file {}",
                  m_dctSubAccounts->Count(), path);
  try {
    // The records are gathered and turned into bytes before ReplaceFile is called, so an exception
    // while building them leaves the file untouched.
    std::vector<TSubAccountFileRecord> records;
    records.reserve(m_dctSubAccounts->Count());
    for (const auto& subAccount : m_dctSubAccounts->Values()) {
      records.push_back({.strSubAccountID = subAccount->SubAccountID(),
                         .strSubTitular = subAccount->SubTitular(),
                         .bHabilitado = subAccount->Habilitado(),
                         .nSubAccountPlanoID = subAccount->SubAccountPlanoID(),
                         .bActiveServerRisk = subAccount->ActiveServerRisk()});
    }
    ReplaceFile(path, WriteSubAccountFile(records), TReplaceMode::rmCache);
  } catch (const std::exception&) {
    // The file of the last save stays; the next save tries again.
  }
}

void TAccountSubAccounts::LoadSubAccountsFromFile() {
  const auto path = SubAccountsFileName();
  if (!FileExists(path)) return;
  const auto bytes = ReadFileBytes(path);
  if (bytes.empty()) return;
  TSubAccountFileReader reader(bytes);
  AppendLogVelmar("TRoteamentoAccount.LoadSubAccountsFromFile: Loading {} SubAccounts from file {}", reader.Count(),
                  path);
  // A new load discards a side list that has not joined the map yet.
  m_dctSubAccountsLoadedFromFile = std::make_unique<std::vector<std::unique_ptr<TRoteamentoSubAccount>>>();
  const auto announced = static_cast<std::size_t>(std::max(reader.Count(), 0));
  // The announced count comes from the file and may be negative or huge, so the file's size limits
  // the reservation: 90 bytes that announce a million records reserve 90 / 9 = 10 places.
  m_dctSubAccountsLoadedFromFile->reserve(std::min(announced, bytes.size() / c_nMinSubAccountRecord));
  const auto brokerName = m_Account.Broker().Nome();
  // A damaged record ends the loading; the sub-accounts before it stay in the side list.
  while (reader.HasNext()) {
    const auto record = reader.Next();
    Guarded(
        [&] {
          // The loaded sub-accounts go to the side list, yet the map is made now, because
          // AddSubAccountToDictionary refuses everything while there is none.
          if (!m_dctSubAccounts) m_dctSubAccounts = std::make_unique<TSubAccountMap>();
          // Only the map is checked. Two records of the file with the same id both reach the side
          // list, and the second is refused when the list joins the map.
          if (m_dctSubAccounts->ContainsKey(record.strSubAccountID)) {
            AppendLogRoteamento(
                "TRoteamentoAccount.LoadSubAccountsFromFile : CorretoraID{} AccountID={} SubAccountID={}", brokerName,
                m_Account.AccountID(), record.strSubAccountID);
            return;
          }
          m_dctSubAccountsLoadedFromFile->push_back(std::make_unique<TRoteamentoSubAccount>(
              m_Account.Services(), m_Account.Broker(), m_Account, record.strSubAccountID, record.strSubTitular,
              record.bHabilitado, record.nSubAccountPlanoID));
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(
              &m_Account,
              fmt::format("TRoteamentoAccount.LoadSubAccountsFromFile : Exception={} CorretoraID{} AccountID={} "
                          "SubAccountID={}",
                          error, brokerName, m_Account.AccountID(), record.strSubAccountID));
        });
  }
}

void TAccountSubAccounts::PopulateDictionaryWithLoadedSubAccountsFromFile() {
  if (!m_dctSubAccountsLoadedFromFile) return;
  AppendLogVelmar("TRoteamentoAccount.PopulateDictionaryWithLoadedSubAccountsFromFile Count={}",
                  m_dctSubAccountsLoadedFromFile->size());
  // One that the map does not take (its id is there already, or there is no map) is freed here.
  for (auto& subAccount : *m_dctSubAccountsLoadedFromFile) AddSubAccountToDictionary(std::move(subAccount));
  // The loop has moved every pointer out, so the list holds only nulls. Resetting it makes a
  // second call return at once.
  m_dctSubAccountsLoadedFromFile.reset();
}

// What the routing server lists of the sub-accounts: the first list after the account was created or its broker's
// connection changed replaces the whole set; later ones merge.

bool TAccountSubAccounts::UpdateSubAccountDefinition(const std::vector<SubAccountDesc>& lstSubAccounts) {
  bool changed = false;
  // With A and B held and a list of B and C, a replacing list removes A, updates B and adds C; a
  // merging one leaves A in place.
  if (m_bCanEraseSubAccount && m_dctSubAccounts) {
    // The ids are copied out first, since removing entries while looping over the map would
    // disturb the loop.
    std::vector<std::string> missing;
    for (const auto& [id, sub] : *m_dctSubAccounts) {
      if (std::ranges::find(lstSubAccounts, id, &SubAccountDesc::strSubAccountID) == lstSubAccounts.end()) {
        missing.push_back(id);
      }
    }
    for (const std::string& id : missing) {
      RemoveSubAccountToDictionary(id);
      AppendLogRoteamento(
          "RoteamentoAccountU.UpdateSubAccountDefinition: Subconta não encontrada removida : AccountID={} "
          "SubAccountID={}",
          m_Account.AccountID(), id);
      changed = true;
    }
  }
  for (const SubAccountDesc& entry : lstSubAccounts) {
    // An invalid entry removes its sub-account even when the list merges; one for an unknown id
    // changes nothing. The sub-account is freed as the condition ends, so the log reads from the
    // entry.
    if (!entry.bValid) {
      if (RemoveSubAccountToDictionary(entry.strSubAccountID)) {
        AppendLogRoteamento(
            "RoteamentoAccountU.UpdateSubAccountDefinition: Subconta inválida removida : AccountID={} SubAccountID={}",
            m_Account.AccountID(), entry.strSubAccountID);
        changed = true;
      }
      continue;
    }
    if (TRoteamentoSubAccount* held = GetSubAccountByID(entry.strSubAccountID)) {
      // The update stands left of the "or" on purpose: the other way round, the first change would
      // keep every later held sub-account from being updated.
      changed = held->UpdateSubAccount(entry) || changed;
      continue;
    }
    // The map is there and holds no sub-account of this id, as looked up above, so it takes the new one: an id that
    // the list names twice finds the first one's sub-account there.
    if (!m_dctSubAccounts) m_dctSubAccounts = std::make_unique<TSubAccountMap>();
    TRoteamentoSubAccount* sub = AddSubAccountToDictionary(std::make_unique<TRoteamentoSubAccount>(
        m_Account.Services(), m_Account.Broker(), m_Account, entry.strSubAccountID, entry.strNomeTitular,
        entry.bHabilitado, entry.nSubAccountPlanoID));
    changed = true;
    // Waiting reports go just to a sub-account added now; a held one has left the loop above. They
    // are moved out, so the entry is erased at once.
    if (const auto waiting = m_dctSubAccOpPerformance.find(entry.strSubAccountID);
        sub != nullptr && waiting != m_dctSubAccOpPerformance.end()) {
      for (OperationPerformance& report : waiting->second)
        sub->Performance().UpdateReportPerformance(std::move(report));
      m_dctSubAccOpPerformance.erase(waiting);
      AppendLogRoteamento("RoteamentoAccountU.UpdateSubAccountDefinition: UpdateReportPerformance SubAccountID={}",
                          entry.strSubAccountID);
    }
  }
  // The sub-accounts' positions follow the day's orders again.
  m_Account.ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearOrders(false); });
  // This runs after all additions, so new sub-accounts get their orders too, and it runs even when
  // the list changed nothing.
  for (const auto& order : m_Account.OrdersToday()) {
    if (order->SubConta().empty()) continue;
    if (TRoteamentoAccountPosition* position = SubAccountPosition(order->SubConta())) {
      position->UpdateOrder(order.get(), Currency{});
    }
  }
  // The map goes back to absent, as before the first sub-account; the next valid entry makes a new
  // one.
  if (m_dctSubAccounts && m_dctSubAccounts->IsEmpty()) {
    AppendLogRoteamento("RoteamentoAccountU.UpdateSubAccountDefinition: Lista de Subcontas vazia : AccountID={}",
                        m_Account.AccountID());
    m_dctSubAccounts.reset();
  }
  // Any list, even an empty one, ends the replacing mode; later lists merge until
  // SetCanEraseSubAccount turns it on again.
  m_bCanEraseSubAccount = false;
  m_bValidSubAccounts = true;
  const bool bBuilt = m_Account.CreateOrderByAsset();
  m_Account.Positions().RefreshAccountBrokerage(false);
  // The orders by asset serve the refresh above and are freed only when this call built them.
  if (bBuilt) m_Account.FreeOrdersByAsset();
  m_Account.Positions().ProcessPendingList();
  if (!m_dctSubAccOpPerformance.empty()) {
    AppendLogRoteamento("RoteamentoAccountU.UpdateSubAccountDefinition: Clear dctSubAccOpPerformance Count={}",
                        m_dctSubAccOpPerformance.size());
    // Reports whose id this list did not add are dropped, not kept for a later list.
    m_dctSubAccOpPerformance.clear();
  }
  return changed;
}

std::string TAccountSubAccounts::GetSubTitular(const std::string& strSubAccountID) const {
  const TRoteamentoSubAccount* sub = GetSubAccountByID(strSubAccountID);
  return sub ? sub->SubTitular() : std::string();
}

// Loss limits and blocking.

bool TAccountSubAccounts::UpdateSubAccountLosses(const std::vector<KrovanSubAccountLosses>& lstSubAccountLosses) {
  bool changed = false;
  for (const KrovanSubAccountLosses& entry : lstSubAccountLosses) {
    TRoteamentoSubAccount* sub = GetSubAccountByID(entry.strSubAccountID);
    if (!sub) continue;
    // The date alone does not count as a change: with limits 500 and 2000 held, the same pair with
    // a later date leaves the stored date as it was, while 500 and 1500 sets all three values.
    if (sub->MaxMonthlyLoss() == entry.curMaxMonthlyLoss && sub->MaxTotalLoss() == entry.curMaxTotalLoss) continue;
    sub->SetMaxMonthlyLoss(entry.curMaxMonthlyLoss);
    sub->SetMaxTotalLoss(entry.curMaxTotalLoss);
    sub->SetLastUpdateLoss(entry.dtLastUpdate);
    changed = true;
    AppendLogRoteamento(
        "TRoteamentoAccount.UpdateSubAccountLosses : CHANGE : CorretoraID={} AccountID={} SubAccountID={} "
        "MaxMonthlyLoss={} MaxTotalLoss={} dtLastUpdate={}",
        m_Account.GetCorretoraID(), m_Account.AccountID(), entry.strSubAccountID,
        FloatToStr(entry.curMaxMonthlyLoss.ToExtended()), FloatToStr(entry.curMaxTotalLoss.ToExtended()),
        DateTimeToStr(entry.dtLastUpdate));
  }
  return changed;
}

bool TAccountSubAccounts::UpdateSubAccountDisable(bool Disabled) {
  // The flag starts as false, so a first call with false answers that nothing changed.
  if (m_bSubAccountsDisabled == Disabled) return false;
  m_bSubAccountsDisabled = Disabled;
  return true;
}

}  // namespace velmar
