// The brokerage rules of an account, for the account that owns this concern: the tables per market that the routing
// preferences keep below the account's key, the Marlow rules per asset group that the simulator sends, and the rules
// that the server lists for the sub-accounts. Read when the account is created, which the broker's loader threads
// also do, and written when the broker saves its accounts; otherwise connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/list_map.h"
#include "model/market/asset_types.h"
#include "model/routing/broker_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/sub_account_records.h"

namespace velmar {

class TRegistryKey;
class TRoteamentoAccount;

class TAccountBrokerageRules {
 public:
  explicit TAccountBrokerageRules(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountBrokerageRules(const TAccountBrokerageRules&) = delete;
  TAccountBrokerageRules& operator=(const TAccountBrokerageRules&) = delete;

  // Brokerage rules in the registry.
  void LoadFromReg();
  void SaveToReg();
  void CleanEmptyRegistryOnce();
  // The account's key below the brokerage rules; with bFind the nearest key that exists.
  std::string GetBrokerageRegPath(bool bFind) const;

  void ClearBrokerage(bool bMarlow);
  void LogBrokerage() const;
  void UpdateAssetRules(const TKrovanSimAssetRuleResponse* pSimRisk);
  // Null leaves that kind empty. Always true.
  bool UpdateSubAccountBrokerage(const std::vector<KrovanSubAccountBrokerageRec>* lstBrokerages,
                                 const std::vector<KrovanSubAccountBrokeragePrefixRec>* lstBrokeragesPrefix,
                                 const std::vector<KrovanSubAccountCriptoBrokerageRec>* lstCriptoBrokerages);

  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageBovespa() const { return m_lstBrokerageBovespa; }
  const TListMap<std::string, TBrokeragePrefixDesc>& BrokerageBMF() const { return m_lstBrokerageBMF; }
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageIVRANDEL() const { return m_lstBrokerageIVRANDEL; }
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageCripto() const { return m_lstBrokerageCripto; }
  const TListMap<std::uint8_t, TListMap<TAtivoType, TBrokerageDesc>>& BrokerageMarlow() const {
    return m_dctBrokerageMarlow;
  }
  const TListMap<std::uint8_t, TKrovanSimAssetRuleConfig>& BrokerageMarlowV2() const { return m_lstBrokerageMarlowV2; }
  const std::vector<SubAccountBrokerageDesc>& SubAccountBrokerage() const { return m_lstSubAccountBrokerage; }
  const std::vector<SubAccountBrokeragePrefixDesc>& SubAccountBrokeragePrefix() const {
    return m_lstSubAccountBrokeragePrefix;
  }

 private:
  void ReadMarketTables(const TRegistryKey& account);
  void AddMarlowTable(std::uint8_t nExchange, TListMap<TAtivoType, TBrokerageDesc> Table);
  void ReadLastClosing();

  TRoteamentoAccount& m_Account;
  TListMap<TAtivoType, TBrokerageDesc> m_lstBrokerageBovespa;
  TListMap<std::string, TBrokeragePrefixDesc> m_lstBrokerageBMF;  // by ticker prefix
  TListMap<TAtivoType, TBrokerageDesc> m_lstBrokerageIVRANDEL;
  TListMap<TAtivoType, TBrokerageDesc> m_lstBrokerageCripto;
  TListMap<std::uint8_t, TListMap<TAtivoType, TBrokerageDesc>> m_dctBrokerageMarlow;  // by exchange
  TListMap<std::uint8_t, TKrovanSimAssetRuleConfig> m_lstBrokerageMarlowV2;           // by asset group
  // Of the sub-accounts.
  std::vector<SubAccountBrokerageDesc> m_lstSubAccountBrokerage;
  std::vector<SubAccountBrokeragePrefixDesc> m_lstSubAccountBrokeragePrefix;
  std::vector<SubAccountCriptoBrokerage> m_lstSubAccountCriptoBrokerage;
};

}  // namespace velmar
