// A broker's accounts and operators: the accounts by id, as the server's lists and definitions and the broker file
// give them, the requests remembered for the account or wallet that sent them, and the operators with their accounts.
// Connector thread, under the engine lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/enum_names.h"
#include "core/list_map.h"
#include "model/routing/account_description.h"
#include "model/routing/account_records.h"
#include "model/routing/order_enums.h"
#include "routing/accounts/roteamento_operator.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
struct StrategyResultRec;

// Whether a look-up of an account by its id makes the account when the broker has none of that id.
VELMAR_ENUM(TAccountLookup, std::uint8_t, alFind, alFindOrCreate);

class TBrokerAccounts {
 public:
  using TAccountMap = TListMap<std::string, std::unique_ptr<TRoteamentoAccount>>;

  explicit TBrokerAccounts(TCorretora& Broker);
  // The accounts and operators go while the rest of the broker, which they may still read, is whole.
  ~TBrokerAccounts();
  TBrokerAccounts(const TBrokerAccounts&) = delete;
  TBrokerAccounts& operator=(const TBrokerAccounts&) = delete;

  // alFindOrCreate makes an account that is not there yet, with the origin as its text, unless the id is empty.
  TRoteamentoAccount* GetAccountByID(const std::string& strAccountID, TAccountLookup Lookup,
                                     std::string_view a_strOrigin);
  TRoteamentoAccount* FindAccount(const std::string& strAccountID) const;
  // The checks of a change and of every cancel: a connected broker that holds the account; null, with the message,
  // when refused.
  TRoteamentoAccount* ConnectedAccount(const std::string& strAccountID, std::string& strMessage);
  TRoteamentoBasicAccount* GetBasicAccountByID(const std::string& strAccountID,
                                               const std::string& strSubAccountID) const;
  TAccountDescription GetAccDescByID(const std::string& strAccountID, const std::string& strSubAccountID) const;
  // A result that closes the request forgets which account sent it.
  TRoteamentoAccount* GetAccountByMessageID(TMessageResultCode ResultCode, std::int64_t nMessageID);
  std::int32_t GetWalletByMessageID(const StrategyResultRec& StrategyResult);
  bool GetIsNewTest(const std::string& strAccountID) const;
  bool UpdateAccountList(const std::vector<AccountDesc>& lstAccountDef, std::string& strMessage);
  bool UpdateAccountDefinition(const AccountDesc* AccountDef);
  bool AddMockedAccount(const AccountDesc& AccountDef, std::uint8_t nExchange);
  bool AddPendingAccount(const AccountDesc& AccountDef);
  bool RemoveAccountByID(const std::string& strAccountID);
  void CleanOrdersAccountByID(const std::string& strAccountID, const std::string& strSubAccountID);
  // The account now kept under the id: the one given, or the one that had the id already, and then the given one
  // is dropped. Null when none is given.
  TRoteamentoAccount* AddAccountToDictionary(std::unique_ptr<TRoteamentoAccount> a_Account,
                                             bool a_bBypassAccountSearchManager, bool a_bSortAfter);
  // The caller takes the account over; null when the map does not hold the id.
  std::unique_ptr<TRoteamentoAccount> RemoveAccountFromDictionary(const std::string& a_AccountID);
  void InvalidateAllAccountCache();
  void ClearZeroOrders(bool bPasswordError);
  // True when an account was removed. Null names no account, so that every account goes.
  bool CleanAccountList(const AccountDesc* AccountDef);
  const TAccountMap& AccountItems() const { return m_dctAccounts; }
  // The next account list may erase the accounts that it no longer names.
  bool CanEraseAcc() const { return m_bCanEraseAcc; }
  void SetCanEraseAcc(bool Value) { m_bCanEraseAcc = Value; }

  void RememberMessageAccount(std::int64_t nMessageID, const std::string& strAccountID);
  void RememberMessageWallet(std::int64_t nMessageID, std::int32_t nWalletID);

  // A new account of the broker, not yet in its list; every account of the broker is made here. Any thread: the broker
  // file makes its accounts on workers.
  std::unique_ptr<TRoteamentoAccount> NewAccount(AccountDesc AccountDef, const std::string& Origin) const;

  // Operators. Null is an empty list.
  void UpdateOperator(const std::vector<OperatorRec>* lstOpertors, bool bFull);
  const TListMap<std::string, std::unique_ptr<TRoteamentoOperator>>& GHPOperatorItems() const {
    return m_dctOperatorGHP;
  }

 private:
  // A mocked or pending account; null when the definition is invalid or the id is known.
  TRoteamentoAccount* AddSpecialAccount(const AccountDesc& AccountDef, const std::string& Origin);
  // Every account leaves the routing manager's recalculation set before it goes.
  void FreeAccount(std::unique_ptr<TRoteamentoAccount> Account);
  // The request's entry leaves the map; its node is kept for the next request to remember, since the requests are
  // remembered on the host's threads and closed on the connector thread, where a freed node would not come back.
  void ForgetMessage(std::unordered_map<std::int64_t, std::string>::const_iterator entry);

  TCorretora& m_Corretora;  // the owner
  TAccountMap m_dctAccounts;
  bool m_bCanEraseAcc = true;
  std::unordered_map<std::int64_t, std::string> m_dctMessageIDs;                              // request to account id
  std::vector<std::unordered_map<std::int64_t, std::string>::node_type> m_SpareMessageNodes;  // of closed requests
  std::unordered_map<std::int64_t, std::int32_t> m_dctMessageIDsWallets;                      // request to wallet id
  TListMap<std::string, std::unique_ptr<TRoteamentoOperator>> m_dctOperatorGHP;               // by operator id
};

}  // namespace velmar
