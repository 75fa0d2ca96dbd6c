// How an account takes the definitions of the routing server: pure functions over plain records, usable from any
// thread, and the concern that holds what they return.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/risk_records.h"

namespace velmar {

// The holder's data, the account id left out.
bool SameBackOffice(const BackOfficeAccountDesc& a, const BackOfficeAccountDesc& b);

// The risk configuration that replaces `previous` (null when none was held). The threshold and the zeroing level are
// the server's only in their own kinds of update; other updates keep those of before.
RiskAccountDesc MakeRiskDefinition(const KrovanRiskAccountRec& server, const RiskAccountDesc* previous);

RiskAccountLimits MakeRiskLimits(const KrovanRiskLimitsUpdateRec& server);

class TRoteamentoAccount;

// The definitions that the routing server gives an account, for the account that owns this concern: its description,
// its holder's back-office data, its risk configuration and limits. Each update answers whether anything changed.
// Connector thread.
class TAccountDefinitions {
 public:
  explicit TAccountDefinitions(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountDefinitions(const TAccountDefinitions&) = delete;
  TAccountDefinitions& operator=(const TAccountDefinitions&) = delete;

  bool UpdateDefinition(const AccountDesc& AccountDef);
  bool UpdateBackOfficeDefinition(const BackOfficeAccountDesc& AccountDef);
  bool UpdateRiskDefinition(const KrovanRiskAccountRec* PAccountRisk);
  bool UpdateRiskLimits(const KrovanRiskLimitsUpdateRec* PAccountRiskLimits);
  const BackOfficeAccountDesc* AccountInfo() const { return m_AccountInfo.get(); }
  const RiskAccountDesc* AccountRisk() const { return m_AccountRisk.get(); }
  // The margin states of the server's risk control update the risk configuration held; null when none is.
  RiskAccountDesc* AccountRisk() { return m_AccountRisk.get(); }
  const RiskAccountLimits* AccountRiskLimits() const { return m_AccountRiskLimits.get(); }
  std::int32_t LimitSubscribeCount() const { return m_nRiskLimitsSubscribed; }
  bool RequestedNameChange() const { return m_bRequestedNameChange; }
  void SetRequestedNameChange(bool Value) { m_bRequestedNameChange = Value; }
  // Tells the user and the host that the server renamed the account's holder as asked.
  void NotifyAccountNameChanged(const AccountDesc& Account) const;

 private:
  // The fields that the definition log lines show, and the checksum requests of a sub-account user.
  std::string DefinitionLogText() const;
  void RequestChecksums();

  TRoteamentoAccount& m_Account;
  std::unique_ptr<BackOfficeAccountDesc> m_AccountInfo;
  std::unique_ptr<RiskAccountDesc> m_AccountRisk;
  std::unique_ptr<RiskAccountLimits> m_AccountRiskLimits;
  std::int32_t m_nRiskLimitsSubscribed = 0;
  bool m_bRequestedNameChange = false;
};

}  // namespace velmar
