// The sub-accounts of an account, for the account that owns this concern: the map that holds them by id, those read
// from the account's sub-account file until they join it, what the server lists of them, their loss limits and
// blocking, and the performance reports that came before their sub-account. Connector thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/list_map.h"
#include "model/routing/performance_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/common/order_listener.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoAccountPosition;

class TAccountSubAccounts final : public IOrderListener {
 public:
  using TSubAccountMap = TListMap<std::string, std::unique_ptr<TRoteamentoSubAccount>>;

  explicit TAccountSubAccounts(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountSubAccounts(const TAccountSubAccounts&) = delete;
  TAccountSubAccounts& operator=(const TAccountSubAccounts&) = delete;

  // The sub-account that the map took, or null when it took none, as when its id is held already or there is no map:
  // the one given is then freed.
  TRoteamentoSubAccount* AddSubAccountToDictionary(std::unique_ptr<TRoteamentoSubAccount> a_SubAccount);
  // The caller takes the sub-account over; null when the map does not hold the id.
  std::unique_ptr<TRoteamentoSubAccount> RemoveSubAccountToDictionary(const std::string& a_SubAccountID);
  void DeleteAllSubAccounts();
  // What the account's destructor frees first, without a log line: the map and those read from the file.
  void FreeSubAccounts();
  void SaveSubAccountsToFile() const;
  void LoadSubAccountsFromFile();
  void PopulateDictionaryWithLoadedSubAccountsFromFile();
  TSubAccountMap* SubAccountItems() const { return m_dctSubAccounts.get(); }
  TRoteamentoSubAccount* GetSubAccountByID(const std::string& strSubAccountID) const;
  // Null when the account holds no such sub-account.
  TRoteamentoAccountPosition* SubAccountPosition(const std::string& strSubAccountID) const;
  std::string SubAccountsFileName() const;
  // An order of a sub-account goes on to that sub-account's position.
  void OrderChanged(const TOrderChange& Change) override;
  void OrderNotCreated(TRoteamentoOrder& Order) override;

  // Sub-accounts as the server lists them. Each answers whether anything changed; the lists stay the caller's, and
  // what the account keeps of them is copied.
  bool UpdateSubAccountDefinition(const std::vector<SubAccountDesc>& lstSubAccounts);
  bool UpdateSubAccountLosses(const std::vector<KrovanSubAccountLosses>& lstSubAccountLosses);
  bool UpdateSubAccountDisable(bool Disabled);
  // Empty when the account holds no such sub-account.
  std::string GetSubTitular(const std::string& strSubAccountID) const;

  // Flags that the broker and the sub-account lists read and write.
  bool SubAccountDisabled() const { return m_bSubAccountsDisabled; }
  bool CanEraseSubAccount() const { return m_bCanEraseSubAccount; }
  void SetCanEraseSubAccount(bool Value) { m_bCanEraseSubAccount = Value; }
  bool ValidSubAccounts() const { return m_bValidSubAccounts; }
  void SetValidSubAccounts(bool Value) { m_bValidSubAccounts = Value; }

  // Performance reports that came before their sub-account, by sub-account id; the sub-account takes them when the
  // server lists it.
  std::unordered_map<std::string, std::vector<OperationPerformance>>& WaitingPerformance() {
    return m_dctSubAccOpPerformance;
  }

 private:
  TRoteamentoAccount& m_Account;
  bool m_bSubAccountsDisabled = false;
  std::unique_ptr<TSubAccountMap> m_dctSubAccounts;  // absent until the first sub-account
  std::unique_ptr<std::vector<std::unique_ptr<TRoteamentoSubAccount>>> m_dctSubAccountsLoadedFromFile;
  bool m_bCanEraseSubAccount = true;
  bool m_bValidSubAccounts = false;
  std::unordered_map<std::string, std::vector<OperationPerformance>> m_dctSubAccOpPerformance;
};

}  // namespace velmar
